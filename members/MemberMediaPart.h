#pragma once

// The member window base's photos, document e-mail, online-form printing and the optional
// "Comms" and SharePoint pages.

#include "members/CustYvqMemberNew.h"

#include <QObject>
#include <QSize>

/// A part of the member window base: the member's photos (set up, loaded, and filed when
/// dropped), the e-mail of the documents panel, the online-form report printer, and the text
/// message and SharePoint pages. The window (its parent) builds the widgets and keeps the record.
class TMemberMediaPart : public QObject
{
    Q_OBJECT

public:
    explicit TMemberMediaPart(TCustomYvqMemberFormNew *Form);

    /// Makes the photo area take dropped files and notes the size the pictures are fitted into.
    void InitializeDocumentPhotos();
    void LoadPhotoID();
    void SetupNotificationsTab();
    void SetupSharePointTab();
    void HookDocumentManagerEmail();
    void DocumentManagerEmailDocuments(const QString &Sender, const QStringList &Files,
                                       const QStringList &WebLinks);
    void GetEmailSettings(TStringList &Settings);
    void LoadSharePointDocuments(const QString &MatchValue);
    /// Files dropped on the photo area: each, upper-cased, is filed as the member's photo.
    void PhotoDropFileTarget1Drop(const QStringList &Files);
    void OnlineFormsPrintClick(TObject *Sender);
    void OnlineFormsPreviewClick(TObject *Sender);
    /// The SharePoint settings read when the page was set up.
    const TSharePointSettings &SharePointSettings() const { return FSharePointSettings; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void runOnlineFormReport(bool Preview);

    TCustomYvqMemberFormNew *const m_form;
    TSharePointSettings FSharePointSettings;
    QSize FPhotoFrame1, FPhotoFrame2;
};
