/*
 * Offers the given printer names in a modal list and hands the chosen one back to the caller.
 * Nothing is queried from the system: the names and the current choice come in as arguments.
 */
#include "logfiles/frm_printer_choice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace logfiles {

frmPrinterChoice::frmPrinterChoice(const QStringList& printers, const QString& current,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmPrinterChoice"));
    setWindowTitle(QStringLiteral("Select Printer"));
    cboPrinter = new QComboBox(this);
    cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
    cboPrinter->addItems(printers);
    // A current printer missing from the list gives -1, and the box then stays on its first entry.
    const int at = printers.indexOf(current);
    if (at >= 0) cboPrinter->setCurrentIndex(at);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Printer:"), this));
    layout->addWidget(cboPrinter);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // With no printers there is nothing to accept, so only Cancel is left.
    cmdOK->setEnabled(!printers.isEmpty());
}

QString frmPrinterChoice::printer() const { return cboPrinter->currentText(); }

// Cancel, closing the window and an empty name all give nullopt, so a returned value is a
// non-empty entry of the list.
std::optional<QString> frmPrinterChoice::ask(QWidget* parent, const QStringList& printers,
                                             const QString& current) {
    frmPrinterChoice dialog(printers, current, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.printer().isEmpty()) return std::nullopt;
    return dialog.printer();
}

}  // namespace logfiles
