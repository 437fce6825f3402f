#pragma once

// The About box: program version, file, product and maker, and how to reach support.

#include "framework/zbvScaledForm.h"

#include <functional>

class QLabel;
class QPushButton;

/// The program's version facts (built into the program).
struct TProgramVersionInfo
{
    int Major = 0;
    int Minor = 0;
    int Release = 0;
    int Build = 0;
    QString ProductName;
    QString ProductVersion;
    QString CompanyName;
    QString LegalCopyright;

    /// "major.minor.release.build".
    QString FixedVersion() const;
};

/// The version facts of the program file `fileName`. Throws Exception (the system's message +
/// " - " + the file name) when the file carries none.
TProgramVersionInfo ReadProgramVersionInfo(const QString &fileName);

/// The maker's contact details in the About box.
struct TAboutContact
{
    QString Email = QStringLiteral("support@tallyhall.example");
    QString WebSite = QStringLiteral("https://www.tallyhall.example");
    QString PostalAddress;
    QString Telephone;
};

class TCustomAboutForm : public TScaledForm
{
    Q_OBJECT

public:
    static inline const QString SCaption = QStringLiteral("About");

    explicit TCustomAboutForm(QWidget *AOwner = nullptr);

    /// Where the version facts come from; ReadProgramVersionInfo unless replaced.
    std::function<TProgramVersionInfo(const QString &FileName)> VersionReader;
    TAboutContact Contact;

    QLabel *ProgramIcon = nullptr;
    QLabel *ProductNameLabel = nullptr;
    QLabel *VersionLabel = nullptr;
    QLabel *ProductVersionLabel = nullptr;
    QLabel *FileNameLabel = nullptr;
    QLabel *FileDateLabel = nullptr;
    QLabel *NoticeLabel = nullptr;
    QLabel *EmailLabel = nullptr;
    QLabel *WebSiteLabel = nullptr;
    QLabel *AddressLabel = nullptr;
    QLabel *TelephoneLabel = nullptr;
    QPushButton *OKButton = nullptr;

protected:
    void FormShow() override;
};
