/*
 * Builds the formula editor's Qt main window and routes every command in it. Create loads the
 * menu, accelerator and toolbar tables from the library's resources, then makes the standard,
 * status, format and maths bars and a floating character palette, wiring each bar's notices to the
 * active view and its buttons to OnCommand. Menu items, accelerators, bar buttons, context menus
 * and the preview's buttons all end in OnCommand, which carries out the frame's own commands,
 * opens drop-downs, or hands the id to the view once the view's update handler has not disabled
 * it. UpdateCommandUI decides the enabled and checked states, refreshed when a menu opens and
 * every 250 ms for the bars. While a print preview is shown, only the three print commands pass.
 */
#include "formula/window/main_frame.h"

#include "formula/vumat_app.h"
#include "formula/window/format_bar.h"
#include "platform/shell.h"
#include "ui/char_palette.h"
#include "ui/key_indicators.h"
#include "ui/sorel_pv_view.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

// The resources live in this static library, so they are registered by hand before first use.
static void InitVumatResources()
{
    // Q_INIT_RESOURCE is used at global scope, outside the anonymous namespace, as that macro
    // requires.
    Q_INIT_RESOURCE(vumat);
}

namespace {

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

// The ids whose menu items show a check mark.
bool IsCheckCommand(unsigned id)
{
    using namespace VumatCmd;
    // Only these five commands get checkable menu items; their checks come from the visibility
    // tests in UpdateCommandUI.
    return id == kViewToolbar || id == kViewStatusBar || id == kViewFormatBar || id == kViewMathBar ||
           id == kCharPalette;
}

}  // namespace

std::string LoadVumatResource(const char* name)
{
    // A function-local static runs the registration once, on the first load, however many
    // resources are read later.
    static const bool registered = (InitVumatResources(), true);
    (void)registered;
    QFile file(QString(":/vumat/") + name);
    // A missing or unreadable resource yields an empty string rather than an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

CMainFrame::CMainFrame(IVumatDocumentSite& site, QWidget* parent) : QMainWindow(parent), m_site(site)
{
    setObjectName("Vumat");
    setWindowTitle(QString::fromUtf16(CVumatApp::kDocumentTitle));
    resize(720, 420);
}

CMainFrame::~CMainFrame()
{
    // The bars and the palette outlive this object's own part while Qt deletes the children.
    for (CBarBase* bar : {m_standard, static_cast<CBarBase*>(m_format), static_cast<CBarBase*>(m_formula)}) {
        if (bar != nullptr) {
            bar->notify = nullptr;
            bar->command = nullptr;
        }
    }
    // The grid's target was set to this frame in Create; it is reset so the palette no longer
    // points here.
    if (m_palette != nullptr && m_palette->Tab() != nullptr)
        m_palette->Tab()->Grid().SetTarget(nullptr);
    m_view = nullptr;
}

bool CMainFrame::LoadTables(TOOLBAR_LAYOUT* standard, TOOLBAR_LAYOUT* format, TOOLBAR_LAYOUT* formula)
{
    *standard = {kStandardBarId, u"標準", {}};
    *format = {CVumatFormatBar::kBarId, u"書式設定", {}};
    // Every table must parse and the menu must have exactly six popups; && stops at the first
    // failure, and Create then returns false before making any widget.
    return ParseMenuTable(LoadVumatResource("menu_5.txt"), &m_menuBar) && m_menuBar.size() == 6 &&
           ParseAcceleratorTable(LoadVumatResource("accel_5.txt"), &m_accelerators) &&
           ParseToolbarTable(LoadVumatResource("toolbar_128.txt"), standard) &&
           ParseToolbarTable(LoadVumatResource("toolbar_135.txt"), format) && CFormulaToolBar::LoadLayout(formula, true);
}

void CMainFrame::WireBar(CBarBase* bar)
{
    // Notices reach the view only once SetActiveView has set one; before that they are dropped.
    bar->notify = [this](const BAR_NOTIFY& notice) {
        if (m_view)
            m_view->OnBarNotify(notice);
    };
    bar->command = [this](unsigned id) { OnCommand(id); };
}

bool CMainFrame::Create()
{
    TOOLBAR_LAYOUT standard, format, formula;
    if (!LoadTables(&standard, &format, &formula))
        return false;

    // The bars in their order: standard, status, font, maths, palette.
    m_standard = new CBarBase(kStandardBarId, Q(standard.title), this);
    m_standard->setMinimumHeight(30);
    WireBar(m_standard);
    m_standard->BuildButtons(standard);

    auto* status = new QStatusBar(this);
    status->setObjectName(QString("bar_%1").arg(0xE801));
    m_indicators = new CKeyIndicatorPanes(status);
    setStatusBar(status);

    m_format = new CVumatFormatBar(this);
    WireBar(m_format);
    m_format->BuildButtons(format);

    m_formula = new CFormulaToolBar(this);
    WireBar(m_formula);
    m_formula->BuildButtons(formula);

    for (QToolBar* bar : {static_cast<QToolBar*>(m_standard), static_cast<QToolBar*>(m_format),
                          static_cast<QToolBar*>(m_formula)}) {
        // A break before each bar puts each of the three on its own row of the top area.
        addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, bar);
    }

    m_paletteDock = new QDockWidget(QString::fromUtf16(u"文字パレット"), this);
    m_paletteDock->setObjectName(QString("bar_%1").arg(133));
    // With no dock area allowed the palette only floats; it starts at 0,0 and hidden until
    // kCharPalette toggles it.
    m_paletteDock->setAllowedAreas(Qt::NoDockWidgetArea);
    m_palette = new CCharPaletteBar;
    if (!m_palette->Create(m_paletteDock, kCharPaletteMode, false))
        return false;
    m_palette->Tab()->Grid().SetTarget(this);
    m_paletteDock->setWidget(m_palette);
    addDockWidget(Qt::TopDockWidgetArea, m_paletteDock);
    m_paletteDock->setFloating(true);
    m_paletteDock->move(0, 0);
    m_paletteDock->hide();

    // The menus show the buttons' pictures beside their commands.
    for (const TOOLBAR_LAYOUT* layout : {&standard, &format})
        for (const TOOLBAR_BUTTON& button : layout->buttons)
            if (button.kind == TOOLBAR_BUTTON::Button)
                if (const QIcon icon = CommandIcon(button.id); !icon.isNull())
                    m_menuIcons.Append(button.id, icon);
    // Runs after the icons are collected, so FillMenu finds each command's picture.
    BuildMenus();

    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, &CMainFrame::OnIdleUpdate);
    // The bars' states are refreshed every 250 ms, and once at once so they are right before the
    // first tick.
    idle->start(250);
    OnIdleUpdate();
    return true;
}

QAction* CMainFrame::MenuAction(unsigned id) const
{
    const auto it = m_menuActions.find(id);
    return it == m_menuActions.end() ? nullptr : it->second;
}

void CMainFrame::BuildMenus()
{
    // Both the menu bar and the id map are emptied first, so a rebuild keeps no actions of removed
    // menus.
    menuBar()->clear();
    m_menuActions.clear();
    for (const MENU_ITEM& popup : m_menuBar)
        FillMenu(menuBar()->addMenu(Q(popup.text)), popup.items);
    ApplyAccelerators();
}

void CMainFrame::FillMenu(QMenu* menu, const std::vector<MENU_ITEM>& items)
{
    // Menu states are refreshed each time a menu is about to show, not by the idle timer.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        RefreshMenuCommands(menu, [this](unsigned id, bool* enabled, bool* checked) {
            UpdateCommandUI(id, enabled, checked);
        });
    });
    for (const MENU_ITEM& item : items) {
        switch (item.kind) {
        case MENU_ITEM::Separator:
            menu->addSeparator();
            break;
        case MENU_ITEM::Popup:
            FillMenu(menu->addMenu(Q(item.text)), item.items);
            break;
        case MENU_ITEM::Command: {
            QAction* action = menu->addAction(m_menuIcons.GetIcon(item.id), Q(item.text));
            action->setData(item.id);
            action->setCheckable(IsCheckCommand(item.id));
            const unsigned id = item.id;
            connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
            m_menuActions.emplace(item.id, action);
            break;
        }
        }
    }
}

void CMainFrame::ApplyAccelerators()
{
    for (const ACCELERATOR& accelerator : m_accelerators) {
        const QKeySequence key(QString::fromStdString(accelerator.key));
        // Runs after the menus are built, so a key for a command with a menu item goes onto that
        // item's action.
        if (QAction* action = MenuAction(accelerator.id)) {
            action->setShortcut(key);
            continue;
        }
        // Commands without a menu item still answer their key.
        auto* action = new QAction(this);
        action->setShortcut(key);
        const unsigned id = accelerator.id;
        connect(action, &QAction::triggered, this, [this, id] {
            bool enabled = true, checked = false;
            UpdateCommandUI(id, &enabled, &checked);
            if (enabled)
                OnCommand(id);
        });
        addAction(action);
    }
}

bool CMainFrame::HandlesCommand(unsigned id)
{
    using namespace VumatCmd;
    switch (id) {
    case kFileSave:
    case kFileUpdate:
    case kFileSaveCopyAs:
    case kAppExit:
    case kAppAbout:
    case kHelpIndex:
    case kHelpFinder:
    case kHelpUsing:
    case kContextHelp:
    case kHelp:
    case kDefaultHelp:
    case kViewToolbar:
    case kViewStatusBar:
    case kViewFormatBar:
    case kViewMathBar:
    case kCharPalette:
    case kCharMap:
        return true;
    default:
        // The line-through drop-down has no handler here: the view only shows its state.
        return id != kStrikeDropDown && IsDropDownCommand(id);
    }
}

bool CMainFrame::PassesDuringPreview(unsigned id)
{
    return id == PrintCommand::kFilePrint || id == PrintCommand::kFilePrintDirect ||
           id == PrintCommand::kFilePrintPreview;
}

void CMainFrame::UpdateCommandUI(unsigned id, bool* enabled, bool* checked) const
{
    using namespace VumatCmd;
    *enabled = true;
    *checked = false;
    // During a preview every command but the three print ones is disabled, with no check.
    if (Preview() != nullptr && !PassesDuringPreview(id)) {
        *enabled = false;
        return;
    }
    switch (id) {
    // Bar visibility is answered here and the view is not asked.
    case kViewToolbar: *checked = m_standard && m_standard->isVisible(); return;
    case kViewStatusBar: *checked = statusBar()->isVisible(); return;
    case kViewFormatBar: *checked = m_format && m_format->isVisible(); return;
    case kViewMathBar: *checked = m_formula && m_formula->isVisible(); return;
    case kCharPalette: *checked = m_paletteDock && m_paletteDock->isVisible(); return;
    default: break;
    }
    // The view's update handler goes first (a drop-down the frame opens shows the view's check);
    // a command that neither the view nor the frame carries out is disabled, never silent.
    const bool viewKnows = m_view && m_view->OnUpdateCommand(id, enabled, checked);
    if (HandlesCommand(id))
        *enabled = true;
    else if (!viewKnows)
        *enabled = false;
}

void CMainFrame::OnIdleUpdate()
{
    for (CBarBase* bar : {m_standard, static_cast<CBarBase*>(m_format), static_cast<CBarBase*>(m_formula)}) {
        if (bar == nullptr)
            continue;
        for (QAction* action : bar->actions()) {
            const unsigned id = action->data().toUInt();
            // Separators, actions without an id and the two font boxes are skipped; the boxes are
            // refreshed through OnUpdateCmdUI below.
            if (id == 0 || action->isSeparator() || id == VumatBox::kFontName || id == VumatBox::kFontSize)
                continue;
            bool enabled = true, checked = false;
            UpdateCommandUI(id, &enabled, &checked);
            action->setEnabled(enabled);
            // An action once made checkable stays checkable even when its check clears.
            action->setCheckable(checked || action->isCheckable());
            action->setChecked(checked);
        }
    }
    // The format bar refreshes its boxes from the typing font only while neither box has the
    // focus.
    if (m_format)
        m_format->OnUpdateCmdUI();
}

void CMainFrame::PopupContextMenu(int menuId, QPoint globalPoint)
{
    std::vector<MENU_ITEM> menuBar;
    // A menuId of 3 reads "menu_3.txt"; only the first popup's items are used, and nested popups
    // in it are skipped.
    const std::string name = "menu_" + std::to_string(menuId) + ".txt";
    if (!ParseMenuTable(LoadVumatResource(name.c_str()), &menuBar) || menuBar.empty())
        return;
    QMenu menu(this);
    for (const MENU_ITEM& item : menuBar.front().items) {
        if (item.kind == MENU_ITEM::Separator) {
            menu.addSeparator();
            continue;
        }
        if (item.kind != MENU_ITEM::Command)
            continue;
        QAction* action = menu.addAction(m_menuIcons.GetIcon(item.id), Q(item.text));
        action->setData(item.id);
        bool enabled = true, checked = false;
        UpdateCommandUI(item.id, &enabled, &checked);
        action->setEnabled(enabled);
    }
    // exec blocks until the menu closes; a chosen item goes through OnCommand like any other
    // source.
    if (QAction* chosen = menu.exec(globalPoint); chosen != nullptr)
        OnCommand(chosen->data().toUInt());
}

void CMainFrame::ToggleBar(QWidget* bar)
{
    if (bar)
        bar->setVisible(!bar->isVisible());
}

void CMainFrame::OnDropDown(unsigned id)
{
    // Formula drop-downs open under the maths bar, all others under the format bar; a drop-down
    // closed without a choice gives 0 and runs nothing.
    QToolBar* bar = IsFormulaDropDown(id) ? static_cast<QToolBar*>(m_formula) : static_cast<QToolBar*>(m_format);
    if (const unsigned chosen = TrackDropDown(id, bar, this); chosen != 0)
        OnCommand(chosen);
}

void CMainFrame::OnCommand(unsigned id)
{
    using namespace VumatCmd;
    if (Preview() != nullptr) {
        // A blocked command is dropped silently; a print command other than print preview closes
        // the preview before it runs.
        if (!PassesDuringPreview(id))
            return;
        // Printing from the preview closes it first, as its own print button does.
        if (id != static_cast<unsigned>(PrintCommand::kFilePrintPreview))
            ClosePrintPreview();
    }
    switch (id) {
    case kFileSave:
    case kFileUpdate: m_site.OnFileUpdate(); return;
    case kFileSaveCopyAs: m_site.OnFileSaveCopyAs(); return;
    case kAppExit: close(); return;
    case kAppAbout:
        ShellMessageBox(std::u16string(CVumatApp::kDocumentTitle) + u" Ver.1.3", u"バージョン情報",
                        MB_OK | MB_ICONINFORMATION);
        return;
    case kHelpIndex:
    case kHelpFinder:
    case kHelpUsing:
    case kContextHelp:
    case kHelp:
    case kDefaultHelp: m_site.OnHelp(); return;
    case kViewToolbar: ToggleBar(m_standard); return;
    case kViewStatusBar: ToggleBar(statusBar()); return;
    case kViewFormatBar: ToggleBar(m_format); return;
    case kViewMathBar: ToggleBar(m_formula); return;
    case kCharPalette: ToggleBar(m_paletteDock); return;
    case kCharMap: m_charMap.Open(CVumatApp::kCaption); return;
    default: break;
    }
    if (id != kStrikeDropDown && IsDropDownCommand(id)) {
        OnDropDown(id);
        return;
    }
    if (m_view) {
        bool enabled = true, checked = false;
        // A command the view reports disabled is not run; one the view does not report on still
        // reaches it.
        if (m_view->OnUpdateCommand(id, &enabled, &checked) && !enabled)
            return;
        m_view->OnCommand(id);
    }
}

bool CMainFrame::ShowPrintPreview(IPrintView& view, const CPrintInfo& info)
{
    // A second request while a preview shows makes no new one and still reports success.
    if (Preview() != nullptr)
        return true;
    auto* preview = new CSorelPvView(view, info);
    // The preview's own buttons route back through the frame, so print commands from it close it
    // first.
    preview->closePreview = [this] { ClosePrintPreview(); };
    preview->sendCommand = [this](unsigned id) { OnCommand(id); };
    m_preview.Show(preview);
    return true;
}

void CMainFrame::ClosePrintPreview() { m_preview.Restore(); }

void CMainFrame::SetActiveView(IVumatFrameView* view) { m_view = view; }

long CMainFrame::OnPaletteChar(char16_t unit, const LOGFONTA& font)
{
    return m_view ? m_view->OnPaletteChar(unit, font) : 0;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The container keeps the formula as it is when its window closes, changed or not.
    if (!m_closing) {
        if (!m_site.OnFrameClose()) {
            event->ignore();
            return;
        }
        m_closing = true;
    }
    event->accept();
}
