/*
 * Translates a web request into a text a user can read, such as "View Job Requests" for a GET of
 * /jobrequests. A dictionary maps each path to an item, and the item maps each method to its text;
 * the translator fills both levels when constructed, and GetUserText then only looks up. When the
 * given method is not registered, the analyzer guesses one from the request's info text, and when
 * that fails too the path itself is the answer. The maps hold raw pointers and own them, which is
 * why adding, replacing and refusing items each take care of deletion.
 */
#include "online/core/WebRequestTranslator.h"

#include "platform/core/Exception.h"

namespace wrmsg = webrequest_messages;

// The method goes through SetRequestMethod, so an unsupported one throws out of the constructor
// and no item comes into being.
TWebRequestMethodItem::TWebRequestMethodItem(QObject *AOwner, const QString &Description,
                                             const QString &UserText, const QString &Method,
                                             TWebRequestItem *ParentItem)
    : TComponent(AOwner), FParentRequestItem(ParentItem), FUserText(UserText),
      FUserDescription(Description)
{
    SetRequestMethod(Method);
}

// Accepts GET, POST and PUT in any case and stores them in upper case. The field is assigned last,
// so after an exception the earlier method still stands.
void TWebRequestMethodItem::SetRequestMethod(const QString &Value)
{
    const QString method = Value.toUpper();
    if (method != QLatin1String("GET") && method != QLatin1String("POST") &&
        method != QLatin1String("PUT"))
        throw Exception(wrmsg::SInvalidRequestType);
    FRequestMethod = method;
}

// An item without its own text shows its parent's path; with no parent either, the result is
// empty.
QString TWebRequestMethodItem::GetUserText() const
{
    if (!FUserText.isEmpty() || !FParentRequestItem)
        return FUserText;
    return FParentRequestItem->RequestPath();
}

TWebRequestItem::TWebRequestItem(QObject *AOwner, const QString &RequestPath)
    : TComponent(AOwner), FRequestPath(RequestPath)
{
}

// Methods are created without a QObject owner in AddMethod, so this loop is what frees them.
TWebRequestItem::~TWebRequestItem()
{
    for (auto &[method, item] : FMethods)
        delete item;
}

TWebRequestMethodItem *TWebRequestItem::AddMethod(const QString &Method, const QString &UserText,
                                                  const QString &Description)
{
    // Checked before anything is created, so a refused duplicate leaves the existing method as it
    // was.
    if (FMethods.count(Method))
        throw Exception(wrmsg::SMethodRegistered.arg(Method, FRequestPath));
    // The item is built before the map is touched: if its constructor throws on a bad method, no
    // null entry stays behind for the destructor or a lookup to meet.
    auto *item = new TWebRequestMethodItem(nullptr, Description, UserText, Method, this);
    FMethods[Method] = item;
    return item;
}

// Takes ownership of Item from the moment of the call, even when it throws: a duplicate is deleted
// first, so the caller must not use or free the pointer afterwards. The item's parent is left as
// it was constructed.
void TWebRequestItem::AddMethod(const QString &Method, TWebRequestMethodItem *Item)
{
    if (FMethods.count(Method)) {
        delete Item;
        throw Exception(wrmsg::SMethodRegistered.arg(Method, FRequestPath));
    }
    FMethods[Method] = Item;
}

TWebRequestDictionary::TWebRequestDictionary(QObject *AOwner) : TComponent(AOwner) {}

TWebRequestDictionary::~TWebRequestDictionary()
{
    for (auto &[path, item] : FItems)
        delete item;
}

// Adding a path that exists replaces it: the old item is deleted with all its methods, and
// pointers to it from earlier calls become invalid. To add a method to an existing path, look the
// item up in Items() instead, as AddWebRequestItems does.
TWebRequestItem *TWebRequestDictionary::AddItem(const QString &RequestPath)
{
    auto found = FItems.find(RequestPath);
    if (found != FItems.end()) {
        delete found->second;
        FItems.erase(found);
    }
    // The dictionary owns its items (and they their methods): each is freed once, by its map.
    auto *item = new TWebRequestItem(nullptr, RequestPath);
    FItems[RequestPath] = item;
    return item;
}

TWebRequestItem *
TWebRequestDictionary::AddItem(const QString &RequestPath,
                               const std::vector<TWebRequestMethodItem *> &MethodItems)
{
    // Starts from an empty item, so methods registered earlier for this path are gone. Each method
    // passed in now belongs to the item.
    TWebRequestItem *item = AddItem(RequestPath);
    for (TWebRequestMethodItem *method : MethodItems)
        item->AddMethod(method->RequestMethod(), method);
    return item;
}

TWebRequestInfoAnalyzer::TWebRequestInfoAnalyzer(const QString &RequestInfo)
{
    SetRequestInfo(RequestInfo);
}

// Derives both flags afresh from the text, so an analyzer can be reused. One "{" and one "}"
// anywhere count as JSON. Otherwise it takes at least two "=" and two ",": "a=1,b=2,c=3" counts as
// a post, "a=1,b=2" does not. "AJAX=true" counts only as the whole text.
void TWebRequestInfoAnalyzer::SetRequestInfo(const QString &Value)
{
    FRequestInfo = Value;
    FJson = Value.contains(QLatin1Char('{')) && Value.contains(QLatin1Char('}'));
    FPost = (Value.count(QLatin1Char('=')) > 1 && Value.count(QLatin1Char(',')) > 1) ||
            Value.compare(QLatin1String("AJAX=true"), Qt::CaseInsensitive) == 0;
}

// A guess that is either POST or GET; PUT is never inferred.
QString TWebRequestInfoAnalyzer::Method() const
{
    return FJson || FPost ? QStringLiteral("POST") : QStringLiteral("GET");
}

// The dictionary is created in the initializer list because AddWebRequestItems fills it right
// away.
TWebRequestTranslator::TWebRequestTranslator(QObject *AOwner)
    : TComponent(AOwner), FDictionary(new TWebRequestDictionary(this))
{
    AddWebRequestItems();
}

void TWebRequestTranslator::AddWebRequestItems()
{
    struct Entry
    {
        const char *path, *method, *text, *description;
    };
    // Each pair of path and method may occur once: a repeated pair makes AddMethod throw, and the
    // translator could not be constructed.
    static const Entry entries[] = {
        {"/announcements", "GET", "View Announcement", "View a web announcement."},
        {"/booktotals", "GET", "View Book Totals", "View total registrations on referral books."},
        {"/changeemail", "GET", "View Email Address", "View email address change page."},
        {"/changeemail", "POST", "Changed Email Address", "Changed email address."},
        {"/changepassword", "GET", "View Change Password Page", "View the change password page."},
        {"/changepassword", "POST", "Changed Password", "Changed their login password."},
        {"/ChargeStatus", "GET", "View Charges", "View all outstanding payable charges."},
        {"/deletejobrequest", "GET", "Delete a Job Request", "Delete a job request."},
        {"/deletejobrequest", "POST", "Delete a Job Request", "Delete a job request."},
        {"/editAnnounce", "GET", "Edit/Add an Announcement",
         "Add or edit an existing announcement."},
        {"/editAnnounce", "POST", "Edit/Add an Announcement",
         "Add or edit an existing announcement."},
        {"/forgotpassword", "GET", "View Change Password Page", "View the change password page."},
        {"/forgotpassword", "POST", "Changed Password", "Changed their login password."},
        {"/jobrequests", "GET", "View Job Requests", "View job requests."},
        {"/newJobRequest", "GET", "Create New Job Request", "Create new job request."},
        {"/newJobRequest", "POST", "Create New Job Request", "Create new job request."},
        {"/processpayment", "POST", "Payment Button Clicked", "Attempt to process a payment."},
        {"/resetpassword", "GET", "View Password Reset Page", "View the password reset page."},
        {"/resetpassword", "POST", "Reset Password",
         "Request a password reset on their web account."},
        {"/saveJobRequest", "GET", "Save Job Request", "Save job request."},
        {"/saveJobRequest", "POST", "Save Job Request", "Save job request."},
        {"/wkrresign", "GET", "Re-sign The Books", "Re-sign current registrations."},
        {"/wkrresign", "POST", "Re-sign The Books", "Re-sign current registrations."},
        {"/wkrstatus", "GET", "View Personal Info", "View personal information."},
        {"/wkrstatus", "POST", "Change Personal Info", "Change personal information."},
        {"/workerbid", "POST", "Bid on Jobs", "Bid on available jobs."},
        {"/workeropenjobs", "GET", "View Available Jobs", "View the available jobs."},
        {"/workeropenjobs", "POST", "View Available Jobs", "View the available jobs."},
    };
    for (const Entry &e : entries) {
        const QString path = QLatin1String(e.path);
        // Several paths are listed with both GET and POST. Calling AddItem for the second entry
        // would delete the item holding the first, so an existing item is reused.
        auto found = FDictionary->Items().find(path);
        TWebRequestItem *item =
            found != FDictionary->Items().end() ? found->second : FDictionary->AddItem(path);
        item->AddMethod(QLatin1String(e.method), QLatin1String(e.text),
                        QLatin1String(e.description));
    }
}

// The result is the request path whenever no better text is found, so a caller need not handle a
// missing entry.
QString TWebRequestTranslator::GetUserText(const QString &RequestPath, const QString &RequestMethod,
                                           const QString &RequestInfo) const
{
    try {
        const auto path = FDictionary->Items().find(RequestPath);
        if (path == FDictionary->Items().end())
            return RequestPath;
        const auto &methods = path->second->Methods();
        if (auto given = methods.find(RequestMethod); given != methods.end())
            return given->second->GetUserText();
        // Reached only when the path is known but the given method is not; a registered method
        // always wins over the guess. For /workerbid, which has just POST, a GET with the info
        // "AJAX=true" gives "Bid on Jobs", while an info text without such signs guesses GET and
        // returns the path.
        const auto guessed = methods.find(TWebRequestInfoAnalyzer(RequestInfo).Method());
        if (guessed == methods.end())
            return RequestPath;
        return guessed->second->GetUserText();
    } catch (...) {
        // A failure while looking up or analyzing also ends in the plain path, so no exception
        // from the lookup reaches the caller.
        return RequestPath;
    }
}
