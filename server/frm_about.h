#pragma once

#include <QDialog>

class QFrame;

namespace server {

// The About box of the data server: program name, version and the small
// square in its top left corner whose double click opens the service panel.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(const QIcon& icon, QWidget* parent = nullptr);

    static QString versionText();
    static QString revisionText();

signals:
    // Frame1 was double-clicked.
    void servicePanelRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* m_frame1 = nullptr;
};

}  // namespace server
