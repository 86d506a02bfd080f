#pragma once

// The process-wide services, owned by the composition root (src/app/main.cpp)
// or by a test, and handed by reference to the screens and services that need
// them. Nothing here is a global: every test builds its own.
class Clock;
class AppPaths;
class PreferenceStore;
class CredentialStore;
class ApiClient;
class Settings;
class Notifier;
class Connectivity;
class InternetProbe;
class UrlLauncher;
class Haptics;
class AuthProvider;
class DatabaseHelper;
class CompanyHolder;
class ItemFetchService;
class CustomerDataService;
class PendingQueue;
class MaterialRequestEvents;
class PurchaseEvents;
class SalesEvents;

// Every member always exists: the root builds them all before the first page.
struct AppContext
{
    Clock &clock;
    AppPaths &paths;
    PreferenceStore &prefs;
    CredentialStore &credentials;
    ApiClient &api;
    Settings &settings;
    Notifier &notifier;
    Connectivity &connectivity;
    InternetProbe &probe;
    UrlLauncher &urls;
    Haptics &haptics; // a desktop's does nothing
    AuthProvider &auth;
    DatabaseHelper &database;
    CompanyHolder &company; // holds currentCompany
    ItemFetchService &items;
    CustomerDataService &customers;
    PendingQueue &pendingQueue; // the offline queue of sales: its one writer for the whole program
    MaterialRequestEvents &materialRequests; // created, approved or stopped: the pending counters count again
    SalesEvents &sales;                      // sales records this program changed: the open workspaces reload
    PurchaseEvents &purchases;               // purchases and supplier payments booked: the dashboard reloads
};
