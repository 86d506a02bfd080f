#pragma once

#include "SampleBackend.h"

#include <QJsonArray>
#include <QJsonObject>

// The item catalogue the sample backend serves: supermarket and pharmacy items
// generated deterministically from the catalogue size and the seed, as the
// server sends them from item.get_item_details (units of measure with their
// own barcodes and prices, EAN-13 barcodes, prices in UGX, stock, some
// non-stock items, pictures for some).
namespace SampleCatalogue {

// Every item for these options, in the server's order.
QJsonArray items(const SampleBackend::Options &options);
QJsonArray items(int size, quint32 seed = 1);

// The items a backend serves (generated once), and one of them by code (empty when unknown).
const QJsonArray &served(SampleBackend &backend);
QJsonObject servedItem(SampleBackend &backend, const QString &itemCode);

// A valid EAN-13 (check digit computed) from the first twelve digits.
QString ean13(const QString &twelveDigits);

} // namespace SampleCatalogue
