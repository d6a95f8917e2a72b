// Stand-in for a setup program on the disc, to try the launcher with: a box
// that says which setup ran and with which arguments.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
#ifdef STAND_IN_DATABASE
    QString title = QStringLiteral("Veritabanı sunucusu kurulumu (deneme)");
#else
    QString title = QStringLiteral("Tervalin program kurulumu (deneme)");
#endif
    const QStringList arguments = app.arguments().mid(1);
    if (!arguments.isEmpty())
        title += QStringLiteral(": ") + arguments.join(u' ');
    QMessageBox box(QMessageBox::Information, title,
                    title + QStringLiteral("\nBu program yalnızca çalıştığını söyler; hiçbir şey kurmaz."));
    box.addButton(QStringLiteral("Tamam"), QMessageBox::AcceptRole);
    box.exec();
    return 0;
}
