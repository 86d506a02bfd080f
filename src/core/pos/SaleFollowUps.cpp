#include "core/pos/SaleFollowUps.h"

#include "core/catalogue/ItemFetchService.h"
#include "core/customers/CustomerDataService.h"
#include "core/pos/InvoiceService.h"
#include "core/sales/SalesEvents.h"

namespace SaleFollowUps {

void connect(InvoiceService &invoices, ItemFetchService &catalogue, CustomerDataService &customers, SalesEvents &sales)
{
    QObject::connect(&invoices, &InvoiceService::saleBooked, &catalogue, &ItemFetchService::markSold,
                     Qt::UniqueConnection);
    QObject::connect(&invoices, &InvoiceService::customerAccountChanged, &customers,
                     &CustomerDataService::accountChanged, Qt::UniqueConnection);
    QObject::connect(&invoices, &InvoiceService::saleBooked, &sales, [target = &sales] { target->notifyChanged(); });
}

} // namespace SaleFollowUps
