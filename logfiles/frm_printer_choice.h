#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>

class QComboBox;
class QPushButton;

namespace logfiles {

// "Select Printer": the installed printers in a list, the current one
// selected, OK and Cancel. The choice stays with the program; nothing here
// touches the system's default printer.
class frmPrinterChoice : public QDialog {
    Q_OBJECT
public:
    frmPrinterChoice(const QStringList& printers, const QString& current,
                     QWidget* parent = nullptr);

    QString printer() const;

    // Shows the dialog modally; nothing when cancelled.
    static std::optional<QString> ask(QWidget* parent, const QStringList& printers,
                                      const QString& current);

    QComboBox* cboPrinter = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
};

}  // namespace logfiles
