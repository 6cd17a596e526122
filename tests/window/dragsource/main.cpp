// A drag source of another program, as a file manager is: a small window
// at the given place of the screen; a left button press on it starts a
// drag that carries the given files as "text/uri-list" and nothing else.
// When the drag ends it prints "dropped" or "not dropped" and goes on
// running, as a file manager does: the target asks for the dropped data
// after that. The caller ends it.
//
//   tome_drag_source X Y WIDTH HEIGHT FILE...
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>

namespace {

class TDragSourceWindow : public QLabel {
public:
    explicit TDragSourceWindow(QByteArray uris) : QLabel(QStringLiteral("arrastre")), m_uris(std::move(uris))
    {
        setWindowFlag(Qt::FramelessWindowHint);
        setAlignment(Qt::AlignCenter);
        setAutoFillBackground(true);
        setWindowTitle(QStringLiteral("arrastre"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/uri-list"), m_uris);
        // On the heap: the window system frees it once the target has the
        // data, which it asks for after the drop.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("%s\n", done == Qt::IgnoreAction ? "not dropped" : "dropped");
        std::fflush(stdout);
    }

private:
    QByteArray m_uris;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: tome_drag_source X Y WIDTH HEIGHT FILE...\n");
        return 2;
    }
    QByteArray uris;
    for (qsizetype i = 5; i < args.size(); ++i)
        uris += QUrl::fromLocalFile(args[i]).toEncoded() + "\r\n";
    TDragSourceWindow window(uris);
    window.setGeometry(args[1].toInt(), args[2].toInt(), args[3].toInt(), args[4].toInt());
    window.show();
    std::printf("shown\n");
    std::fflush(stdout);
    return app.exec();
}
