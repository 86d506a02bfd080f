#pragma once

class CustomerDataService;
class InvoiceService;
class ItemFetchService;
class SalesEvents;

// What a sale this till books on the server, posted at once or from the
// queue, tells the rest of the program: the catalogue's stock is out of date
// (the screens that show stock beside the till reload), the customer's balance
// is asked again when the sale left something to pay, and the open sales
// records reload. Connected once, by the composition root.
namespace SaleFollowUps {

void connect(InvoiceService &invoices, ItemFetchService &catalogue, CustomerDataService &customers, SalesEvents &sales);

} // namespace SaleFollowUps
