#!/usr/bin/env python3
"""Writes the fuzz seed corpus: the answers the sample backend gives to the
server functions, and the stored values made of them, each prefixed with the
byte that chooses its reader in AnswerReaders.cpp.
Usage: tests/fuzz/make-seeds.py <sample-server program> <corpus folder> [fuzz_answers_corpus program]
(the last one writes the stored compact catalogue)."""
import base64, json, os, subprocess, sys, urllib.request

PREFIX = "/api/method/zirurevadudadi_mobile_app.custom_api."
BASIC = "Basic " + base64.b64encode(b"sample-api-key:sample-api-secret").decode()
TOKEN = "token sample-api-key:sample-api-secret"
DAYS = "from_date=2026-01-01&to_date=2026-12-31"

# (reader, method, function, query or body, credential)
CALLS = [
    (0, "GET", "item.get_item_details", "limit=40&offset=0", BASIC),
    (1, "GET", "item.get_item_details", "limit=8&offset=20", BASIC),
    (17, "GET", "item.get_item_details", "limit=8&offset=20", BASIC),
    (3, "GET", "journal_entry.fetch_excess_cash", DAYS, BASIC),
    (4, "GET", "reports.combined_user_report.get_owner_summary_update", DAYS, BASIC),
    (4, "GET", "user.get_enabled_users", "", BASIC),
    (5, "GET", "reports.combined_user_report.get_owner_summary_update", DAYS, BASIC),
    (6, "POST", "invoice.create_invoices_updated", {"customer_name": "Walk-in", "customer": "Walk-in", "items": [{"item_code": "ITEM-0001", "qty": 1, "rate": 1000}], "payments": [{"mode_of_payment": "Cash", "amount": 1000}]}, BASIC),
    (7, "POST", "auth.login", {"usr": "demo@nuvex.test", "pwd": "demo1234"}, None),
    (8, "GET", "stock.stock_ledger_movements.get_stock_ledger_movements", DAYS, BASIC),
    (8, "GET", "stock_transfers.warehouses.get_warehouses", "", BASIC),
    (9, "GET", "reports.combined_user_report.created_to_with_diff_posting_date", DAYS, BASIC),
    (10, "GET", "customer.get_customer_details", "limit=30&offset=0", BASIC),
    (10, "GET", "statement.customer_balance.get_party_outstandings_with_items_and_company", DAYS, BASIC),
    (11, "GET", "company_info.get_company_info", "", BASIC),
    (12, "GET", "stock_transfers.material_request.get_material_requests", "", BASIC),
    (13, "GET", "post_expenses.get_expense_claim_types", "", BASIC),
    (13, "GET", "reports.branch_expenses.get_branch_expenses", DAYS, BASIC),
    (13, "POST", "journal_entry.post_excess_cash", {"amount": 5000, "user": "demo@nuvex.test"}, BASIC),
    (14, "GET", "user.get_enabled_users", "", BASIC),
    (14, "GET", "stock.items_supplier.fetch_items_and_suppliers", "", BASIC),
    (14, "GET", "payment_entry.mode_of_payment", "", BASIC),
    (14, "GET", "modes_payment.get_all_payment_modes", "", BASIC),
    (15, "GET", "stock_transfers.material_request.get_material_requests", "", BASIC),
]


def call(base, method, function, arg, cred):
    url = base + PREFIX + function
    data = None
    if method == "GET" and arg:
        url += "?" + arg
    if method == "POST":
        data = json.dumps(arg).encode()
    req = urllib.request.Request(url, data=data, method=method)
    req.add_header("Content-Type", "application/json")
    if cred:
        req.add_header("Authorization", cred)
        # The session id some functions also want.
        req.add_header("sidtoken", "sample-session-id")
        req.add_header("Cookie", "sid=sample-session-id")
    try:
        with urllib.request.urlopen(req, timeout=30) as r:
            return r.read()
    except urllib.error.HTTPError as e:
        return e.read()


def main():
    program, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    server = subprocess.Popen([program, "--port", "0"], stdout=subprocess.PIPE, text=True)
    try:
        base = ""
        for line in server.stdout:
            if "listening on " in line:
                base = line.split("listening on ", 1)[1].strip()
                break
        if not base:
            sys.exit("the sample server did not start")
        catalogue = []
        for reader, method, function, arg, cred in CALLS:
            body = call(base, method, function, arg, cred)
            if b"AuthenticationError" in body and cred == BASIC:
                body = call(base, method, function, arg, TOKEN)
            name = f"seed-{reader:02d}-{function.replace('.', '_')}"
            with open(os.path.join(folder, name), "wb") as f:
                f.write(bytes([reader]) + body)
            if reader == 1:
                catalogue = json.loads(body).get("message", [])
        # Held sales as the till stores them, made of catalogue records.
        held = []
        for i, item in enumerate(catalogue[:4]):
            units = item.get("uom_details") or [{"uom": item.get("stock_uom", "Nos"), "conversion_factor": 1, "price": item.get("price", 0)}]
            held.append({"customer": "Walk-in", "isCreditSale": i % 2 == 0, "invoice_discount": 0,
                         "items": [{"item": item, "uom": units[-1], "quantity": i + 1, "discountAmount": 0,
                                    "discountedRate": units[-1].get("price", 0)}]})
        with open(os.path.join(folder, "seed-02-held_sales"), "wb") as f:
            f.write(bytes([2]) + json.dumps({"message": held}).encode())
        # The same held sales as the store holds them, and one queued sale.
        queued = {"pendingId": "1768467600000", "customer_name": "Walk-in",
                  "items": [{"item_code": "ITEM-0001", "qty": 1, "rate": 1000}],
                  "payments": [{"mode_of_payment": "Cash", "amount": 1000}], "state": "failed", "retry_count": 2,
                  "timestamp": 1768467600000, "error": "Server error", "print_count": 1}
        with open(os.path.join(folder, "seed-18-stored_held_sales"), "wb") as f:
            f.write(bytes([18]) + json.dumps(held).encode())
        with open(os.path.join(folder, "seed-18-stored_pending_sale"), "wb") as f:
            f.write(bytes([18]) + json.dumps(queued).encode())
        if len(sys.argv) > 3:
            answer = os.path.join(folder, "seed-01-item_get_item_details")
            with open(answer, "rb") as f:
                body = f.read()[1:]
            plain = os.path.join(folder, "answer.tmp")
            with open(plain, "wb") as f:
                f.write(body)
            seed = os.path.join(folder, "seed-16-stored_catalogue")
            subprocess.run([sys.argv[3], "--compact-seed", plain, seed], check=True)
            os.remove(plain)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
