// The About box.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace ws {

// A dialog with four labels and an OK button; Form_Load and cmdOK_Click are public slots.
class About : public QDialog {
    Q_OBJECT
public:
    explicit About(QWidget *parent = nullptr);
    QLabel *Label1, *Label2, *Label3, *Label4;
    QPushButton *cmdOK;
public slots:
    void Form_Load();
    void cmdOK_Click();
};

} // namespace ws
