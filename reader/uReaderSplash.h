#pragma once
// The reading program's about box shown as a splash while the first book loads.
#include <QWidget>

class TReaderSplash : public QWidget {
public:
    explicit TReaderSplash(QWidget* parent = nullptr);
};
