#pragma once

// What a coloured mark means, without saying which colour: the core tells a
// status, a figure or a menu entry apart by tone; ui/style picks the colour.
enum class Tone {
    Plain,      // body text
    Accent,     // the program's main colour
    AccentSoft, // its lighter companion
    Info,
    Positive,
    Negative,
    Warning,
    Caution,    // between warning and alert
    Alert,
    Highlight,  // stands apart from the others (excess cash)
    Neutral,
    Muted,
    Quiet,      // lighter than muted
    Subdued,    // darker than neutral
    // The brighter set of the stock ledger.
    LedgerIn,
    LedgerOut,
    LedgerPayment,
    LedgerReturn,
    LedgerStock,
    // The deeper set of the supplier statement on screen.
    StatementDebit,
    StatementPurchase,
    StatementOpening,
    StatementClosing,
};
