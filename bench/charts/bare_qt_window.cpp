// The floor of the start-memory figures: a Qt program with one shown main
// window and nothing else (no Qwt, none of the program's code), of the size
// given (width, height; 1024 x 768 unless given). With "--raster" its
// windows are drawn without OpenGL, as Orvane draws its own.
#include <QApplication>
#include <QMainWindow>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--raster") == 0) {
            QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
        }
    }
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeAll(QStringLiteral("--raster"));
    const int width = args.size() > 2 ? args[1].toInt() : 1024;
    const int height = args.size() > 2 ? args[2].toInt() : 768;
    QMainWindow window;
    window.resize(width > 0 ? width : 1024, height > 0 ? height : 768);
    window.show();
    return QApplication::exec();
}
