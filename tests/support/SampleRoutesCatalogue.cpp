// The item catalogue: item.get_item_count and item.get_item_details, answered
// from a catalogue generated once per backend from its options.
#include "SampleBackend.h"
#include "SampleCatalogue.h"
#include "SampleShop.h"

#include <QHash>
#include <QSet>

#include <QJsonDocument>
#include <array>
#include <random>

namespace {

// One shelf, from which makeItem combines any brand, product and size. The array lengths 6, 8 and
// 4 are repeated as literals in makeItem's draws and modulo steps, so change both together.
struct Group
{
    const char *name;
    std::array<const char *, 6> brands;
    std::array<const char *, 8> products;
    std::array<const char *, 4> sizes;
    const char *stockUom;
    int minPrice; // UGX
    int maxPrice;
};

// Shelves of a Kampala supermarket with a pharmacy counter.
const std::array<Group, 12> kGroups = {{
    {"Beverages", {"Nile", "Club", "Coca-Cola", "Riham", "Minute Maid", "Rwenzori"},
     {"Special Lager", "Pilsener", "Soda", "Cola", "Orange Juice", "Mineral Water", "Energy Drink", "Apple Juice"},
     {"300ml", "500ml", "1L", "1.5L"}, "Btl", 1000, 15000},
    {"Dairy", {"Fresh Dairy", "Jesa", "Lato", "Pearl", "Highland", "Brookside"},
     {"Whole Milk", "Yoghurt Strawberry", "Ghee", "Butter", "Cheddar Cheese", "Lala Sour Milk", "UHT Milk", "Cream"},
     {"250ml", "500ml", "1L", "2L"}, "Pcs", 1500, 32000},
    {"Bakery", {"Hot Loaf", "Tip Top", "Family", "Sunbake", "Golden", "Daily Bread"},
     {"White Bread", "Brown Bread", "Queen Cakes", "Buns", "Chapati", "Doughnuts", "Croissants", "Rolls"},
     {"400g", "600g", "800g", "6pcs"}, "Pcs", 1000, 9000},
    {"Household", {"Omo", "Sunlight", "Jik", "Harpic", "Mortein", "Vim"},
     {"Washing Powder", "Bar Soap", "Bleach", "Toilet Cleaner", "Insect Killer", "Scouring Powder", "Dish Liquid", "Air Freshener"},
     {"500g", "1kg", "2kg", "750ml"}, "Pcs", 2000, 45000},
    {"Personal Care", {"Colgate", "Nivea", "Vaseline", "Dettol", "Always", "Geisha"},
     {"Toothpaste", "Body Lotion", "Petroleum Jelly", "Antiseptic Soap", "Sanitary Pads", "Shower Gel", "Deodorant", "Shampoo"},
     {"75ml", "200ml", "400ml", "10pcs"}, "Pcs", 1500, 38000},
    {"Pharmacy", {"Panadol", "Cipla", "Quality Chemicals", "Abacus", "Dawa", "Kampala Pharma"},
     {"Paracetamol Tablets", "Amoxicillin Capsules", "Oral Rehydration Salts", "Cough Syrup", "Vitamin C Tablets",
      "Antacid Suspension", "Ibuprofen Tablets", "Malaria Test Kit"},
     {"500mg x24", "250mg x100", "100ml", "x10"}, "Pkt", 500, 60000},
    {"Snacks", {"Britania", "Nice", "Cadbury", "Pringles", "Kabaka", "Tropical"},
     {"Glucose Biscuits", "Cream Biscuits", "Milk Chocolate", "Potato Crisps", "Roasted Groundnuts", "Cookies", "Wafers", "Popcorn"},
     {"50g", "100g", "200g", "500g"}, "Pkt", 500, 18000},
    {"Grains & Cereals", {"Kakira", "Upland", "Tilda", "Kenya Rice", "Maganjo", "Weetabix"},
     {"Sugar", "Rice", "Basmati Rice", "Maize Flour", "Posho", "Wheat Flour", "Cornflakes", "Millet Flour"},
     {"1kg", "2kg", "5kg", "25kg"}, "Kg", 3000, 160000},
    {"Cooking Oil", {"Mukwano", "Golden Fry", "Fortune", "Sunseed", "Kimbo", "Elianto"},
     {"Vegetable Oil", "Sunflower Oil", "Cooking Fat", "Olive Oil", "Corn Oil", "Palm Oil", "Margarine", "Blue Band"},
     {"500ml", "1L", "3L", "5L"}, "Ltr", 4000, 95000},
    {"Fresh Produce", {"Farm Fresh", "Organic", "Local", "Green Valley", "Kasese", "Mbale"},
     {"Tomatoes", "Onions", "Matooke", "Irish Potatoes", "Bananas", "Avocado", "Carrots", "Cabbage"},
     {"per kg", "bunch", "tray", "bag"}, "Kg", 500, 40000},
    {"Baby Care", {"Pampers", "Huggies", "Johnson's", "Cerelac", "Nan", "Softcare"},
     {"Diapers Size 3", "Baby Wipes", "Baby Oil", "Infant Cereal", "Infant Formula", "Baby Powder", "Baby Soap", "Diapers Size 5"},
     {"x24", "x64", "200ml", "400g"}, "Pkt", 3000, 85000},
    {"Stationery", {"Picfare", "Bic", "Kasuku", "Nyota", "Mega", "Pelican"},
     {"Exercise Book", "Ballpoint Pen", "Pencil", "Ruler", "Counter Book", "Envelope", "Glue Stick", "Marker"},
     {"48 pages", "96 pages", "blue", "single"}, "Pcs", 200, 12000},
}};


// `taken` holds the names given so far: two items never share a name, as
// they never do on a shop's shelf. A drawn name already given takes another
// size, then another brand, of the same product; a catalogue larger than the
// shelves' names numbers its variants. The draws from `rng` stay the same, so
// a seed gives the same items, prices and stock whatever the names become.
QJsonObject makeItem(int index, std::mt19937 &rng, QSet<QString> &taken)
{
    // Takes the raw generator output modulo n instead of a standard distribution, whose results
    // may differ between library implementations; mt19937 gives the same sequence everywhere. n
    // must be above zero. The order of these calls decides the whole catalogue: adding, removing
    // or moving one changes what a seed produces from there on.
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<quint32>(n)); };
    const Group &g = kGroups[static_cast<size_t>(pick(static_cast<int>(kGroups.size())))];
    const int brandDrawn = pick(6);
    const QString product = QString::fromUtf8(g.products[static_cast<size_t>(pick(8))]);
    const int sizeDrawn = pick(4);
    QString brand;
    QString size;
    QString name;
    // Walks all 24 brand and size pairs of the drawn product, the size moving at each step and the
    // brand after every fourth. Drawn brand 5 and size 2 try sizes 2, 3, 0, 1 of brand 5, then
    // size 2 of brand 0.
    for (int k = 0; k < 6 * 4; ++k) {
        brand = QString::fromUtf8(g.brands[static_cast<size_t>((brandDrawn + k / 4) % 6)]);
        size = QString::fromUtf8(g.sizes[static_cast<size_t>((sizeDrawn + k) % 4)]);
        name = brand + u' ' + product + u' ' + size;
        if (!taken.contains(name))
            break;
    }
    // Still taken here means that all 24 pairs are used up, and name holds the last one tried.
    // Numbering starts at 2 and builds on the unchanged base, so suffixes do not pile up.
    if (taken.contains(name)) {
        const QString base = name;
        for (int n = 2; taken.contains(name); ++n)
            name = base + QStringLiteral(" No. %1").arg(n);
    }
    taken.insert(name);
    const QString code = QStringLiteral("ITM-%1").arg(index + 1, 6, 10, QLatin1Char('0'));

    // Prices end in 00 or 500, as they are marked on the shelf.
    const int span = std::max(1, (g.maxPrice - g.minPrice) / 100);
    // The draw stops one step short of the maximum: Dairy has a span of (32000 - 1500) / 100 =
    // 305, so its prices run from 1500 to 31900.
    const int price = g.minPrice + pick(span) * 100;
    const bool nonStock = pick(100) < 3; // services and made-to-order goods
    // About one stock item in ten starts sold out, the others with 1 to 400 units. Non-stock items
    // draw nothing here, so the number of draws differs between items but is still fixed by the
    // seed.
    const int stock = nonStock ? 0 : (pick(10) == 0 ? 0 : pick(400) + 1);
    const QString stockUom = QString::fromLatin1(g.stockUom);
    // Four fixed digits and the eight-digit item number make the twelve that ean13 expects. The
    // fourth digit tells an item's units apart: 1 here, and the serial 5 or 7 in addPack.
    const QString barcode = SampleCatalogue::ean13(QStringLiteral("6161%1").arg(index + 1, 8, 10, QLatin1Char('0')));

    QJsonArray uoms;
    uoms.append(QJsonObject{{QStringLiteral("uom"), stockUom},
                            {QStringLiteral("conversion_factor"), 1},
                            {QStringLiteral("price"), price},
                            {QStringLiteral("barcode"), barcode}});
    const int packKind = pick(4); // 0: none, 1: carton of 12, 2: carton of 24, 3: dozen and carton of 24
    auto addPack = [&](const QString &uom, int factor, int serial) {
        // Bulk units sell a little below the unit price.
        const int packPrice = static_cast<int>(price * factor * 0.95 / 100.0) * 100;
        uoms.append(QJsonObject{
            {QStringLiteral("uom"), uom},
            {QStringLiteral("conversion_factor"), factor},
            {QStringLiteral("price"), packPrice},
            {QStringLiteral("barcode"),
             SampleCatalogue::ean13(QStringLiteral("616%1%2").arg(serial).arg(index + 1, 8, 10, QLatin1Char('0')))}});
    };
    // The pack kind is drawn above even for a non-stock item, which then keeps its stock unit as
    // the only one.
    if (!nonStock) {
        if (packKind == 1)
            addPack(QStringLiteral("Carton"), 12, 5);
        else if (packKind == 2)
            addPack(QStringLiteral("Carton"), 24, 5);
        else if (packKind == 3) {
            // A separate serial is needed because this item also gets a carton, and with the same
            // serial both packs would carry one barcode.
            addPack(QStringLiteral("Dozen"), 12, 7);
            addPack(QStringLiteral("Carton"), 24, 5);
        }
    }

    QJsonObject item{
        {QStringLiteral("item_code"), code},
        {QStringLiteral("item_name"), name},
        {QStringLiteral("item_group"), QString::fromUtf8(g.name)},
        {QStringLiteral("stock"), stock},
        {QStringLiteral("stock_uom"), stockUom},
        {QStringLiteral("is_stock_item"), nonStock ? 0 : 1},
        {QStringLiteral("barcode"), barcode},
        {QStringLiteral("price"), price},
        {QStringLiteral("valuation_rate"), static_cast<int>(price * 0.78)},
        {QStringLiteral("uom_details"), uoms},
    };
    // The remaining draws decide optional fields, and a field that is not drawn is left out of the
    // object instead of being sent empty.
    if (pick(3) == 0)
        item.insert(QStringLiteral("image"), QStringLiteral("/files/items/") + code.toLower() + QStringLiteral(".jpg"));
    if (pick(4) == 0)
        item.insert(QStringLiteral("description"), brand + u' ' + product + QStringLiteral(", ") + size + u'.');
    if (!nonStock && pick(5) == 0) {
        QJsonArray others;
        const int n = 1 + pick(2);
        // What the shop's other warehouses hold at first, the branch first:
        // `name` as the server keys a warehouse, `warehouse_name` without the
        // company's abbreviation. The served catalogue reads the stock table
        // that starts from these figures.
        for (int w = 1; w <= n; ++w) {
            // Counts back from the end of the list: w = 1 is the last warehouse, w = 2 the one
            // before it, so the list needs at least two entries. This name hides the item's name,
            // which is already stored in the object by now.
            const QString name = QString::fromLatin1(std::end(SampleShop::kWarehouses)[-w]);
            others.append(QJsonObject{{QStringLiteral("name"), name},
                                      {QStringLiteral("warehouse_name"), name.section(QStringLiteral(" - "), 0, 0)},
                                      {QStringLiteral("stock"), pick(120)}});
        }
        item.insert(QStringLiteral("other_warehouse_stock"), others);
    }
    return item;
}

// A missing, non-numeric or out-of-range value gives the fallback. Negative numbers pass through,
// so callers clamp the result themselves.
int queryInt(const FakeRequest &req, const QString &key, int fallback)
{
    bool ok = false;
    const int v = req.queryValue(key).toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

// Digits are weighted 1 and 3 in turn, and the check digit fills the sum up to a multiple of ten.
// "616100000001" sums to 6 + 3 + 6 + 3 + 3 = 21, so the check digit is 9. The outer modulo turns
// 10 into 0 when the sum is already a multiple. Shorter input is padded with zeros on the left,
// longer input is cut to twelve.
QString SampleCatalogue::ean13(const QString &twelveDigits)
{
    const QString d = twelveDigits.left(12).rightJustified(12, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += d.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    return d + QString::number((10 - sum % 10) % 10);
}

// One generator and one set of names run through the whole loop, so each item depends on those
// before it. With the same seed, a smaller catalogue is therefore the beginning of a larger one.
QJsonArray SampleCatalogue::items(int size, quint32 seed)
{
    std::mt19937 rng(seed);
    QJsonArray out;
    QSet<QString> names;
    for (int i = 0; i < size; ++i)
        out.append(makeItem(i, rng, names));
    return out;
}

QJsonArray SampleCatalogue::items(const SampleBackend::Options &options)
{
    QJsonArray out = items(options.catalogueSize, options.seed);
    // Shops that keep long item texts: every description written out to this many characters.
    const int length = options.extra.value(QStringLiteral("item_description_length")).toInt();
    // Without the option the length is 0 and the drawn descriptions stay. This pass runs after
    // generation and draws nothing, so prices and stock are the same with or without it.
    if (length > 0) {
        for (qsizetype i = 0; i < out.size(); ++i) {
            QJsonObject item = out.at(i).toObject();
            const QString start = item.value(QLatin1String("item_name")).toString() + QStringLiteral(": ");
            QString text = start;
            text.reserve(length);
            while (text.size() < length)
                text += QStringLiteral("keep dry, store below 25 degrees, see the leaflet inside the pack. ");
            // Cuts the repeated text to the exact length, which can shorten the item name itself
            // when the length is small.
            text.truncate(length);
            item.insert(QStringLiteral("description"), text);
            // toObject gave a copy, so the changed item has to be written back.
            out[i] = item;
        }
    }
    return out;
}

namespace {

// Kept once per backend through SampleBackend::state. The index maps an item code to its position
// in items, so it holds only while items is left unchanged after generation.
struct CatalogueState
{
    bool generated = false;
    QJsonArray items;
    QHash<QString, qsizetype> index;
};

} // namespace

// Generates on the first call and fills the index in the same step. The reference points into the
// backend's state, so it must not outlive the backend.
const QJsonArray &SampleCatalogue::served(SampleBackend &backend)
{
    auto &state = backend.state<CatalogueState>();
    if (!state.generated) {
        state.items = items(backend.options());
        for (qsizetype i = 0; i < state.items.size(); ++i)
            state.index.insert(state.items.at(i).toObject().value(QLatin1String("item_code")).toString(), i);
        state.generated = true;
    }
    return state.items;
}

// Calling served first makes sure the index is filled before the lookup. The item is a copy with
// its generated stock figures, not the current ones that item.get_item_details puts in.
QJsonObject SampleCatalogue::servedItem(SampleBackend &backend, const QString &itemCode)
{
    const QJsonArray &all = served(backend);
    const qsizetype i = backend.state<CatalogueState>().index.value(itemCode, -1);
    return i < 0 ? QJsonObject() : all.at(i).toObject();
}

SAMPLE_BACKEND_ROUTES(catalogue)
{
    // The explicit return type keeps this a reference; a deduced one would copy the whole array on
    // each call. The handlers hold their own copy of the lambda because they run after this
    // function has returned, and they need the backend to be alive then.
    auto catalogue = [&backend]() -> const QJsonArray & { return SampleCatalogue::served(backend); };

    backend.server().onMethod("GET", QStringLiteral("item.get_item_count"), [&backend, catalogue](const FakeRequest &req) {
        if (!backend.hasBasicAuth(req))
            return SampleBackend::unauthorised();
        return FakeResponse::message(catalogue().size());
    });

    backend.server().onMethod("GET", QStringLiteral("item.get_item_details"), [&backend, catalogue](const FakeRequest &req) {
        if (!backend.hasBasicAuth(req))
            return SampleBackend::unauthorised();
        const QJsonArray &all = catalogue();
        const int limit = std::max(0, queryInt(req, QStringLiteral("limit"), 20));
        const int offset = std::max(0, queryInt(req, QStringLiteral("offset"), 0));
        QJsonArray page;
        // An offset past the end gives an empty page, and the last page may be short: 120 items
        // with offset 110 and limit 20 give ten. The sum is made in qsizetype so that a large
        // offset and limit do not overflow int.
        for (int i = offset; i < std::min<qsizetype>(all.size(), qsizetype(offset) + limit); ++i) {
            QJsonObject item = all.at(i).toObject();
            // The stock of the shop's one stock table, as sales, purchases, returns and transfers left it.
            const QString code = item.value(QLatin1String("item_code")).toString();
            // Only the copy in the page is changed; the served catalogue keeps its starting
            // figures. Items without kept stock are sent as generated.
            if (SampleShop::keepsStock(backend, code)) {
                item.insert(QStringLiteral("stock"), SampleShop::stockOf(backend, code));
                const QJsonArray others = SampleShop::otherWarehouseStock(backend, code);
                // The generated item may still list other warehouses, so the key is removed when
                // the stock table has none.
                if (others.isEmpty())
                    item.remove(QStringLiteral("other_warehouse_stock"));
                else
                    item.insert(QStringLiteral("other_warehouse_stock"), others);
            }
            page.append(item);
        }
        return FakeResponse::message(page);
    });
}
