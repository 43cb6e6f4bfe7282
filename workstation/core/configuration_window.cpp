/*
 * Builds the Configuration window and keeps its shared pieces in step. The constructor gives the
 * read sweep MSComm1, watched by a ReplyWatch, and gives the timed write MSComm2, driven by
 * TimerWrite, whose end returns the window to Idle. The parameter rows come from one pass over the
 * EEPROM map, and m_fields and m_boxes stay parallel to it, so a map index also finds the widget.
 * The Show operations, the Ctrl+F8 service toggle and closeEvent all act on these fields, frames
 * and ports. ShowConfiguration keeps at most one window, and Form_Load starts a read as soon as it
 * opens.
 */
#include "workstation/core/configuration_window.h"

#include "workstation/core/eeprom_tool.h"
#include "workstation/core/eeprom_write.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/param_sequence.h"
#include "workstation/core/reply_watch.h"
#include "workstation/core/shared_state.h"
#include "workstation/core/window_openers.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/interval_timer.h"
#include "workstation/platform/key_preview.h"
#include "workstation/platform/mscomm.h"
#include "workstation/platform/text_fit.h"
#include "workstation/platform/ui.h"
#include "workstation/rules/build_info.h"
#include "workstation/rules/eeprom_map.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ws {

namespace {
// Interval of TimerWrite: the write sends one EEPROM byte per tick.
constexpr int WriteTickMs = 500;

QGroupBox *parameterFrame(QWidget *parent)
{
    auto *frame = new QGroupBox(QStringLiteral("EEPROM Address - Value - Parameter"), parent);
    auto *grid = new QGridLayout(frame);
    grid->setColumnStretch(1, 1); // a wider window widens the values
    return frame;
}

// Appends one row to the frame's grid: the cells text in column 0, the value in column 1 and the
// name in column 2. The static_cast needs a frame made by parameterFrame. A hidden row still takes
// a grid row, but all three of its widgets are invisible.
void addRow(QGroupBox *frame, const QString &cells, QWidget *value, const QString &label, bool hidden)
{
    auto *grid = static_cast<QGridLayout *>(frame->layout());
    const int row = grid->rowCount();
    auto *cellLabel = new QLabel(cells, frame);
    auto *nameLabel = new QLabel(label, frame);
    grid->addWidget(cellLabel, row, 0);
    grid->addWidget(value, row, 1);
    grid->addWidget(nameLabel, row, 2);
    for (QWidget *w : {static_cast<QWidget *>(cellLabel), value, static_cast<QWidget *>(nameLabel)})
        w->setVisible(!hidden);
}
} // namespace

Configuration::Configuration(QWidget *parent) : FormWindow(parent)
{
    setWindowTitle(QStringLiteral("Configuration"));
    MSComm1 = new MSComm(this);
    // The reply watch reads from MSComm1, the read sweep's port, so it must be made after that
    // port and before any read begins.
    m_replies = std::make_unique<ReplyWatch>(*MSComm1);
    MSComm2 = new MSComm(this);
    TimerWrite = new IntervalTimer(this, WriteTickMs);
    connect(MSComm1, &MSComm::OnComm, this, &Configuration::MSComm1_OnComm);
    connect(TimerWrite, &QTimer::timeout, this, &Configuration::TimerWrite_Timer);
    // The timed write owns MSComm2 and TimerWrite for the whole write; when the write ends, for
    // any reason, writeEnded puts the window back to Idle and re-enables the commands.
    m_write = new TimedWrite(*MSComm2, *TimerWrite, this);
    m_write->onEnd = [this] { writeEnded(); };
    buildMenus();
    buildFrames();
    // Form_KeyDown sees keys before the window's widgets and returns true only for Ctrl+F8.
    InstallKeyPreview(this, [this](int key, Qt::KeyboardModifiers mods) { return Form_KeyDown(key, mods); });
}

Configuration::~Configuration()
{
    // Stops the write ticks and lets go of this window's parameter sequence, so a destroyed window
    // cannot hold it.
    TimerWrite->stop();
    endSequence();
}

void Configuration::buildMenus()
{
    mnuFile = addFormMenu(QStringLiteral("&File"));
    mnuRead = mnuFile->addAction(QStringLiteral("&Read"), this, &Configuration::mnuRead_Click);
    mnuWrite = mnuFile->addAction(QStringLiteral("&Write"), this, &Configuration::mnuWrite_Click);
    mnuFile->addSeparator();
    mnuReturn = mnuFile->addAction(QStringLiteral("&Return"), this, &Configuration::mnuReturn_Click);

    mnuTools = addFormMenu(QStringLiteral("&Tools"));
    mnuEEPROM = mnuTools->addAction(QStringLiteral("&EEPROM"), this, &Configuration::mnuEEPROM_Click);
    // Stays hidden until Ctrl+F8 shows it.
    mnuEEPROM->setVisible(false);
    mnuShowMin = mnuTools->addAction(QStringLiteral("&Show Min"), this, &Configuration::ShowMinimumValues);
    mnuShowMax = mnuTools->addAction(QStringLiteral("Show &Max"), this, &Configuration::ShowMaximumValues);
    mnuShowDefaults = mnuTools->addAction(QStringLiteral("Show &Defaults"), this, &Configuration::ShowDefaultValues);
    // The earlier build has no live windows, so these three actions stay nullptr there.
    if (!IsTalvorn()) {
        mnuAcc = mnuTools->addAction(QStringLiteral("A&ccelerometers"), this, &Configuration::mnuAcc_Click);
        mnuAngles = mnuTools->addAction(QStringLiteral("An&gles"), this, &Configuration::mnuAngles_Click);
        mnuCalibrate = mnuTools->addAction(QStringLiteral("Cali&brate"), this, &Configuration::mnuCalibrate_Click);
    }
}

void Configuration::buildFrames()
{
    fraSingleAddresses = parameterFrame(this);
    fraAddresses = parameterFrame(this);
    fra100108 = parameterFrame(this);
    fraProgress = new QGroupBox(QStringLiteral("Progress"), this);
    PBar = new QProgressBar(fraProgress);
    // A starting range only: mnuRead_Click and mnuWrite_Click each set their own maximum.
    PBar->setRange(0, 53);
    PBar->setValue(0);
    (new QVBoxLayout(fraProgress))->addWidget(PBar);

    opt75Hz = new QRadioButton(QString::fromLatin1(Rate75HzLabel));
    opt15Hz = new QRadioButton(QString::fromLatin1(Rate15HzLabel));
    m_rateGroup = new QButtonGroup(this);
    m_rateGroup->addButton(opt75Hz);
    m_rateGroup->addButton(opt15Hz);

    // Index k ties a map entry to m_fields[k] and m_boxes[k]. An entry that is neither a field nor
    // shown-only leaves both slots null, and the single RateOptions row holds both radio buttons.
    const auto map = EepromMap();
    m_fields.assign(map.size(), nullptr);
    m_boxes.assign(map.size(), nullptr);
    for (std::size_t k = 0; k < map.size(); ++k) {
        const EepromParameter &p = map[k];
        // Example: in the earlier build, an AngleWord entry that is neither Launch nor Addresses
        // goes to fraAddresses; in the later build it goes to fraSingleAddresses.
        QGroupBox *frame = p.group == CellGroup::Launch      ? fra100108
                           : p.group == CellGroup::Addresses ? fraAddresses
                           // the earlier build keeps the tares and alarms with the words
                           : (IsTalvorn() && p.coding == CellCoding::AngleWord) ? fraAddresses
                                                                                : fraSingleAddresses;
        const QString label = QString::fromLatin1(p.label);
        if (p.isField()) {
            m_fields[k] = new CWNumEdit(p.minimum, p.maximum, frame);
            m_fields[k]->setObjectName(QString::fromLatin1(p.control));
            m_fields[k]->setWidestText(WidestValueText(p));
            // A HiddenField still has its entry in m_fields, so DisplayParameters, the Show
            // operations and NumEdit reach it like any visible field.
            addRow(frame, p.cellsText(), m_fields[k], label, p.view == CellView::HiddenField);
        } else if (p.view == CellView::ShownOnly) {
            auto *box = new QLineEdit(frame);
            box->setObjectName(QString::fromLatin1(p.control));
            box->setReadOnly(true);
            box->setStyleSheet(QStringLiteral("background: #d4d0c8"));
            FitToText(box, WidestValueText(p));
            m_boxes[k] = box;
            addRow(frame, p.cellsText(), box, label, false);
        } else if (p.view == CellView::RateOptions) {
            auto *options = new QWidget(frame);
            auto *row = new QVBoxLayout(options);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(opt75Hz);
            row->addWidget(opt15Hz);
            addRow(frame, p.cellsText(), options, QString(), false);
        }
    }

    auto *columns = new QHBoxLayout;
    for (QGroupBox *frame : {fraSingleAddresses, fraAddresses, fra100108}) {
        // The rows keep together at the top of a taller frame.
        auto *grid = static_cast<QGridLayout *>(frame->layout());
        // The stretch goes on the empty row after the last one.
        grid->setRowStretch(grid->rowCount(), 1);
        columns->addWidget(frame, 1);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1); // the progress frame keeps its own height
    layout->addWidget(fraProgress);
    // At start, fraAddresses shows only in the earlier build and fra100108 stays hidden; Ctrl+F8
    // toggles them later.
    fraAddresses->setVisible(IsTalvorn());
    fra100108->setVisible(false);
}

// A linear scan that returns the first map entry with this cell. It yields nullptr both when no
// entry matches and when the matching entry has no field.
CWNumEdit *Configuration::NumEdit(int cell) const
{
    const auto map = EepromMap();
    for (std::size_t k = 0; k < map.size(); ++k)
        if (map[k].cell == cell)
            return m_fields[k];
    return nullptr;
}

QLineEdit *Configuration::shownBox(const QString &control) const
{
    const auto map = EepromMap();
    for (std::size_t k = 0; k < map.size(); ++k)
        if (control == QLatin1String(map[k].control))
            return m_boxes[k];
    return nullptr;
}

// Counts only the map entries that were built as editable fields.
int Configuration::fieldCount() const
{
    int n = 0;
    for (CWNumEdit *f : m_fields)
        n += f != nullptr;
    return n;
}

void Configuration::setCommandsEnabled(bool on)
{
    mnuRead->setEnabled(on);
    // Write needs both a free window and fields that hold writable values.
    mnuWrite->setEnabled(on && m_writable);
    mnuTools->menuAction()->setEnabled(on);
}

void Configuration::selectRate(bool opt75, bool opt15)
{
    // Neither option may be selected (a cleared window), which an exclusive
    // group does not allow by itself.
    m_rateGroup->setExclusive(false);
    opt75Hz->setChecked(opt75);
    opt15Hz->setChecked(opt15);
    m_rateGroup->setExclusive(true);
}

void Configuration::DisplayParameters()
{
    const auto map = EepromMap();
    for (std::size_t k = 0; k < map.size(); ++k)
        if (m_fields[k])
            m_fields[k]->setValue(DeviceParameters.*map[k].member);
    // Any LinearUpdateRate other than Rate75HzValue selects the 15 Hz option, so exactly one
    // option ends up checked.
    const bool is75 = DeviceParameters.LinearUpdateRate == Rate75HzValue;
    selectRate(is75, !is75);
}

void Configuration::ClearParameters()
{
    for (CWNumEdit *f : m_fields)
        if (f)
            f->setValue(0);
    selectRate(false, false);
}

void Configuration::ShowMinimumValues()
{
    // Filled fields may be written. The Write item follows this flag the next time
    // setCommandsEnabled(true) runs.
    m_writable = true;
    for (CWNumEdit *f : m_fields)
        if (f)
            f->setValue(f->Minimum());
}

void Configuration::ShowMaximumValues()
{
    m_writable = true;
    for (CWNumEdit *f : m_fields)
        if (f)
            f->setValue(f->Maximum());
}

void Configuration::ShowDefaultValues()
{
    m_writable = true;
    const auto map = EepromMap();
    for (std::size_t k = 0; k < map.size(); ++k)
        if (m_fields[k])
            m_fields[k]->setValue(map[k].defaultValue);
    // The defaults select the 15 Hz option.
    selectRate(false, true);
}

bool Configuration::Form_KeyDown(int key, Qt::KeyboardModifiers shift)
{
    // Only Ctrl with F8 and no other modifier counts; every other key is left for the window.
    if (key != Qt::Key_F8 || !CtrlOnly(shift))
        return false;
    // All toggled items follow the visibility of mnuEEPROM, so they flip together. In the earlier
    // build fraAddresses always shows, so it is left alone.
    const bool show = !mnuEEPROM->isVisible();
    mnuEEPROM->setVisible(show);
    fra100108->setVisible(show);
    if (!IsTalvorn())
        fraAddresses->setVisible(show);
    return true;
}

void Configuration::mnuEEPROM_Click() { ShowEepromTool(this); }
void Configuration::mnuAcc_Click() { Open(Openers().Accelerometers); }
void Configuration::mnuAngles_Click() { Open(Openers().Angles); }
void Configuration::mnuCalibrate_Click() { Open(Openers().Calibrate); }

void Configuration::endSequence() { ParamSequence::end(this); }

void Configuration::mnuReturn_Click() { CloseForm(this); }

void Configuration::closeEvent(QCloseEvent *event)
{
    // However the window is left, a read or write ends where it stands and
    // the navigation items come back.
    m_write->Stop();
    TimerWrite->stop();
    MSComm1->setRThreshold(0);
    MSComm1->setPortOpen(false);
    MSComm2->setPortOpen(false);
    // The busy state is given back only when a read or write was running at close.
    if (m_state != State::Idle)
        ui().setBusy(false);
    m_state = State::Idle;
    endSequence();
    ReleaseNavigation(this);
    event->accept();
}

void ShowConfiguration()
{
    // The QPointer becomes null once the window is destroyed, so the next call builds a new
    // window.
    static QPointer<Configuration> window;
    if (window) {
        Frame()->showChild(window);
        return;
    }
    // With no frame, nothing is opened.
    if (!Frame())
        return;
    window = new Configuration;
    Frame()->showChild(window);
    // Form_Load runs after the window is shown, so its read starts on a visible window.
    window->Form_Load();
}

} // namespace ws
