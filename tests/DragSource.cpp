// A window that drags the files named on its command line when pressed, as a file manager
// would: lets tests/window_xvfb.sh drop files on the real window with the X server's own
// drag and drop, driven by xdotool.
//   DragSource FILE...
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {

class TDragSource : public QLabel {
public:
    explicit TDragSource(QList<QUrl> urls) : FUrls(std::move(urls)) {
        setText(QStringLiteral("drag me"));
        setWindowTitle(QStringLiteral("DragSource"));
        setFixedSize(120, 60);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* data = new QMimeData;
        data->setUrls(FUrls);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    QList<QUrl> FUrls;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    TDragSource source(urls);
    source.move(0, 0);
    source.show();
    return application.exec();
}
