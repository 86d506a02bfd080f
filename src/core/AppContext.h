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

struct AppContext
{
    Clock *clock = nullptr;
    AppPaths *paths = nullptr;
    PreferenceStore *prefs = nullptr;
    CredentialStore *credentials = nullptr;
    ApiClient *api = nullptr;
    Settings *settings = nullptr;
    Notifier *notifier = nullptr;
    Connectivity *connectivity = nullptr;
    InternetProbe *probe = nullptr;
    UrlLauncher *urls = nullptr;
    Haptics *haptics = nullptr; // none: no feedback
    AuthProvider *auth = nullptr;
    DatabaseHelper *database = nullptr;
    CompanyHolder *company = nullptr; // holds currentCompany
    ItemFetchService *items = nullptr;
    CustomerDataService *customers = nullptr;
    PendingQueue *pendingQueue = nullptr; // the offline queue of sales: its one writer for the whole program
};
