#pragma once

#include "core/expenses/ExpenseClaims.h"
#include "core/login/LoginRules.h"
#include "core/pos/PosLayoutRules.h"
#include "core/purchasing/SupplierPayment.h"
#include "core/shell/RolePresentation.h"
#include "core/transfers/MaterialRequest.h"

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QRectF>

class QPainter;

// The program's one icon set: every glyph is painted on a 24 x 24 grid scaled
// into its box, so it looks the same on every system and needs no icon or
// emoji font.
namespace Icons {
Q_NAMESPACE

enum class Glyph {
    // controls and navigation
    ArrowBack,
    ArrowForward,
    ChevronRight,
    ExpandMore,
    ExpandLess,
    DropDown,
    Close,
    Minimise,
    Maximise,
    Restore,
    Menu,
    Add,
    Plus,
    Pause,
    Search,
    Filter,
    Refresh,
    Sync,
    Logout,
    Export,
    Download,
    Barcode,
    Send,
    Printer,
    Trash,
    Pencil,
    Clipboard,
    Eye,
    EyeOff,
    Lock,
    Settings,
    // marks and states
    Info,
    Warning,
    WarningFilled, // solid triangle, the mark cut out
    Error,         // circle with an exclamation mark
    Exclamation,
    Pin,
    PinFilled,
    Check,
    CheckCircle,
    CheckBadge, // solid disc, the tick cut out
    CrossCircle,
    Ban,
    Dot,
    DotCircle,
    HalfCircle,      // left half filled
    HalfCircleLower, // lower half filled
    StopCircle,
    Stop, // octagon
    Hourglass,
    Clock,
    History,
    Calendar,
    Star,
    Chat,
    Sunrise,
    Sun,
    Sunset,
    Moon,
    // people and places
    Person,
    People,
    Welfare,
    Director,
    ShieldCheck,
    Briefcase,
    Store,
    Warehouse,
    Building,
    House,
    Bank,
    Server,
    Globe,
    Email,
    Phone,
    Smartphone,
    Branch,
    // records and reports
    Dashboard,
    Chart,
    Report,
    TrendUp,
    Scale,
    Ledger,
    Document,
    Receipt,
    Book,
    Box,
    BoxUp,
    BoxDown,
    Tray,
    TrayIn,
    Cart,
    Swap,
    Return,
    // money
    Card,
    Cash,
    Banknote,
    Wallet,
    Cheque,
    Percent,
    Tag,
    // expense kinds and item groups
    Meal,
    Cup,
    Bolt,
    Drop,
    Car,
    Truck,
    Fuel,
    Licence,
    Heart,
    Parking,
    Loop,
    Bed,
    Computer,
    Scissors,
    Leaf,
    MedicalCross,
    Gift,
    Grid,
};
Q_ENUM_NS(Glyph)

inline constexpr int kGlyphCount = static_cast<int>(Glyph::Grid) + 1;

// Paints `glyph` in the square centred in `box`; the painter's state is kept.
void paint(QPainter &p, Glyph glyph, const QRectF &box, const QColor &color);
// A transparent `size` x `size` pixmap, sharp on high-density screens.
QPixmap pixmap(Glyph glyph, int size, const QColor &color);
QIcon icon(Glyph glyph, int size, const QColor &color);

// The glyph that stands for each kind of thing the core names.
Glyph forRole(RoleGlyph role);
Glyph forExpense(ExpenseIcon role);
Glyph forStatus(MaterialRequestStatusKind kind);
Glyph forMethod(SupplierPayment::MethodKind kind);
Glyph forCategory(PosLayout::CategoryIcon icon);
Glyph forDayPart(LoginRules::DayPart part);

} // namespace Icons
