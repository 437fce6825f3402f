#pragma once

// The portal's request paths as short action texts for staff: a fixed dictionary of paths and,
// per path, of the HTTP methods with a user text and a description. A logged request without a
// method has its method guessed from the request data.

#include "platform/core/Component.h"

#include <QString>
#include <map>
#include <vector>

class TWebRequestItem;

namespace webrequest_messages {
inline const QString SInvalidRequestType =
    QStringLiteral("Invalid request type provided for Web Request Item.");
inline const QString SMethodRegistered =
    QStringLiteral("Request method %1 is already registered for %2.");
} // namespace webrequest_messages

/// One method of a path: "GET", "POST" or "PUT".
class TWebRequestMethodItem : public TComponent
{
    Q_OBJECT

public:
    TWebRequestMethodItem(QObject *AOwner, const QString &Description, const QString &UserText,
                          const QString &Method, TWebRequestItem *ParentItem);

    TWebRequestItem *ParentRequestItem() const { return FParentRequestItem; }
    QString RequestMethod() const { return FRequestMethod; }
    /// Raises SInvalidRequestType unless the value is GET, POST or PUT in any case; kept in
    /// capitals.
    void SetRequestMethod(const QString &Value);
    QString UserText() const { return FUserText; }
    QString UserDescription() const { return FUserDescription; }
    /// The user text, or the parent's path when the text is empty.
    QString GetUserText() const;

private:
    TWebRequestItem *FParentRequestItem;
    QString FRequestMethod;
    QString FUserText;
    QString FUserDescription;
};

/// One request path and its methods (owned), keyed by method exactly as written.
class TWebRequestItem : public TComponent
{
    Q_OBJECT

public:
    TWebRequestItem(QObject *AOwner, const QString &RequestPath);
    ~TWebRequestItem() override;

    QString RequestPath() const { return FRequestPath; }
    const std::map<QString, TWebRequestMethodItem *> &Methods() const { return FMethods; }
    /// Creates and adds a method; a method already present under the path raises.
    TWebRequestMethodItem *AddMethod(const QString &Method, const QString &UserText,
                                     const QString &Description);
    /// Adds a ready method item under `Method` (taking it over).
    void AddMethod(const QString &Method, TWebRequestMethodItem *Item);

private:
    QString FRequestPath;
    std::map<QString, TWebRequestMethodItem *> FMethods;
};

/// The paths, keyed exactly as written (case included); owns its items.
class TWebRequestDictionary : public TComponent
{
    Q_OBJECT

public:
    explicit TWebRequestDictionary(QObject *AOwner);
    ~TWebRequestDictionary() override;

    const std::map<QString, TWebRequestItem *> &Items() const { return FItems; }
    /// A new item stored under the path, replacing an item of that path.
    TWebRequestItem *AddItem(const QString &RequestPath);
    /// The same, then adds each given method item under its own method.
    TWebRequestItem *AddItem(const QString &RequestPath,
                             const std::vector<TWebRequestMethodItem *> &MethodItems);

private:
    std::map<QString, TWebRequestItem *> FItems;
};

/// Guesses the method of a logged request from its data.
class TWebRequestInfoAnalyzer
{
public:
    explicit TWebRequestInfoAnalyzer(const QString &RequestInfo);

    QString RequestInfo() const { return FRequestInfo; }
    void SetRequestInfo(const QString &Value);
    bool IsJson() const { return FJson; }
    bool IsPost() const { return FPost; }
    /// "POST" when the data looks like JSON or a form post, else "GET".
    QString Method() const;

private:
    QString FRequestInfo;
    bool FJson = false;
    bool FPost = false;
};

class TWebRequestTranslator : public TComponent
{
    Q_OBJECT

public:
    explicit TWebRequestTranslator(QObject *AOwner = nullptr);

    TWebRequestDictionary *Dictionary() const { return FDictionary; }
    /// The user text of the path under the method (guessed from the request data when the
    /// method is not registered or empty); the path itself when the path is unknown or the
    /// guessed method is not one of the path's. Never raises.
    QString GetUserText(const QString &RequestPath, const QString &RequestMethod,
                        const QString &RequestInfo) const;

private:
    void AddWebRequestItems();
    TWebRequestDictionary *FDictionary;
};
