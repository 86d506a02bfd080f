#pragma once

#include <QLoggingCategory>

// One category per component tag; every line starts with its kind's symbol.
Q_DECLARE_LOGGING_CATEGORY(lcMain)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
Q_DECLARE_LOGGING_CATEGORY(lcCompany)
Q_DECLARE_LOGGING_CATEGORY(lcApi)
Q_DECLARE_LOGGING_CATEGORY(lcConfig)
Q_DECLARE_LOGGING_CATEGORY(lcPrefs)
Q_DECLARE_LOGGING_CATEGORY(lcCredentials)
Q_DECLARE_LOGGING_CATEGORY(lcLoginScreen)
Q_DECLARE_LOGGING_CATEGORY(lcItemFetch)
Q_DECLARE_LOGGING_CATEGORY(lcCustomers)
Q_DECLARE_LOGGING_CATEGORY(lcNotification)
Q_DECLARE_LOGGING_CATEGORY(lcAppBar)
Q_DECLARE_LOGGING_CATEGORY(lcMenu)
Q_DECLARE_LOGGING_CATEGORY(lcOtp)
Q_DECLARE_LOGGING_CATEGORY(lcCompanySettings)
Q_DECLARE_LOGGING_CATEGORY(lcPos)
Q_DECLARE_LOGGING_CATEGORY(lcCheckoutPopup)
Q_DECLARE_LOGGING_CATEGORY(lcInvoice)
Q_DECLARE_LOGGING_CATEGORY(lcPending)
Q_DECLARE_LOGGING_CATEGORY(lcPrint)
Q_DECLARE_LOGGING_CATEGORY(lcBarcode)
Q_DECLARE_LOGGING_CATEGORY(lcInvoices)
Q_DECLARE_LOGGING_CATEGORY(lcExpenses)
Q_DECLARE_LOGGING_CATEGORY(lcInventory)
Q_DECLARE_LOGGING_CATEGORY(lcMaterialRequests)
Q_DECLARE_LOGGING_CATEGORY(lcReceivePayment)
Q_DECLARE_LOGGING_CATEGORY(lcStockLedger)
Q_DECLARE_LOGGING_CATEGORY(lcReports)
Q_DECLARE_LOGGING_CATEGORY(lcPurchasing)

namespace LogSym {
inline constexpr const char *Start = "[start]";
inline constexpr const char *Ok = "[ok]";
inline constexpr const char *Error = "[error]";
inline constexpr const char *Warn = "[warn]";
inline constexpr const char *Info = "[info]";
} // namespace LogSym
