/*
 * Builds a frameless splash window with two centred lines, the upper one bold and at twice the
 * default size; the labels and the layout are children of the window and go with it.
 */
#include "reader/uReaderSplash.h"

#include <QLabel>
#include <QVBoxLayout>

TReaderSplash::TReaderSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Fabout"));
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Tomeviewer"), this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    auto* maker = new QLabel(QStringLiteral("Brightmoor - FREE"), this);
    maker->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addWidget(maker);
    resize(320, 160);
}
