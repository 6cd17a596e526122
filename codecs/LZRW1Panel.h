#pragma once
#include <QFrame>

#include <memory>

class QLabel;
class Tlzrw1;

// The panel that shows a Tlzrw1's captions on a form: its progress after
// every block and its closing message. The compressor itself works without
// any widget.
class Tlzrw1Panel : public QFrame {
public:
    explicit Tlzrw1Panel(QWidget* parent = nullptr);
    ~Tlzrw1Panel() override;

    Tlzrw1& Compressor() { return *m_lzrw1; }
    QString Caption() const;

private:
    void ShowCaption(const std::string& caption);

    std::unique_ptr<Tlzrw1> m_lzrw1;
    QLabel* m_label = nullptr;
};
