/*
 * Fills an about box with the program's name, version, file facts and contact details. The
 * constructor only builds empty labels; the texts are set each time the form is shown, from the
 * facts VersionReader returns and from Contact, so both can be changed after construction. If the
 * version facts cannot be read, the exception goes on to the caller and the box closes itself.
 */
#include "shell/CustAbout.h"

#include "platform/core/EnvironmentService.h"
#include "platform/core/ScopeGuards.h"
#include "shell/InfoBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

#ifndef TH_PRODUCT_VERSION
// Used when the build defines no version of its own.
#define TH_PRODUCT_VERSION "0.0"
#endif

QString TProgramVersionInfo::FixedVersion() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(Major).arg(Minor).arg(Release).arg(Build);
}

TProgramVersionInfo ReadProgramVersionInfo(const QString &fileName)
{
    const QFileInfo file(fileName);
    // The file only has to exist; nothing is read from it. A missing one is reported as the
    // system's text for ENOENT, a dash and the file name.
    if (!file.exists()) {
        throw Exception(QString::fromLocal8Bit(std::strerror(ENOENT)) + QStringLiteral(" - ") +
                        fileName);
    }
    // The version is built into the program rather than read from a resource of its file.
    TProgramVersionInfo info;
    const QStringList parts = QStringLiteral(TH_PRODUCT_VERSION).split(QLatin1Char('.'));
    int *numbers[] = {&info.Major, &info.Minor, &info.Release, &info.Build};
    // Stops at the shorter of the two: 0.0 sets Major and Minor and leaves the other two at their
    // initial values, while a fifth part is ignored. A part that is no number becomes 0.
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        *numbers[i] = parts.at(i).toInt();
    info.ProductName = QStringLiteral("Tallyhall");
    info.ProductVersion = QStringLiteral(TH_PRODUCT_VERSION);
    info.CompanyName = QStringLiteral("ZBV");
    info.LegalCopyright = QStringLiteral("Copyright (C)");
    return info;
}

TCustomAboutForm::TCustomAboutForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("AboutForm"));
    SetCaption(SCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    // The default reader; a replacement must be assigned before the form is shown.
    VersionReader = ReadProgramVersionInfo;

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    top->addWidget(ProgramIcon, 0, Qt::AlignTop);
    auto *facts = new QFormLayout;
    // Adds a caption with an empty value label and returns the label for FormShow() to fill. Its
    // text can be selected with the mouse, for copying.
    auto addRow = [this, facts](const char *caption, const char *name) {
        auto *value = new QLabel(this);
        value->setObjectName(QLatin1String(name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        facts->addRow(QString::fromUtf8(caption), value);
        return value;
    };
    ProductNameLabel = addRow("Product:", "ProductNameLabel");
    VersionLabel = addRow("Version:", "VersionLabel");
    ProductVersionLabel = addRow("Product version:", "ProductVersionLabel");
    FileNameLabel = addRow("File:", "FileNameLabel");
    FileDateLabel = addRow("File date:", "FileDateLabel");
    top->addLayout(facts, 1);
    layout->addLayout(top);
    NoticeLabel = new QLabel(this);
    NoticeLabel->setObjectName(QStringLiteral("NoticeLabel"));
    NoticeLabel->setWordWrap(true);
    layout->addWidget(NoticeLabel);

    auto *contact = new QGroupBox(QStringLiteral("Contact"), this);
    contact->setObjectName(QStringLiteral("ContactGroup"));
    auto *contactLayout = new QVBoxLayout(contact);
    auto addContact = [contact, contactLayout](const char *name) {
        auto *label = new QLabel(contact);
        label->setObjectName(QLatin1String(name));
        contactLayout->addWidget(label);
        return label;
    };
    EmailLabel = addContact("EmailLabel");
    EmailLabel->setOpenExternalLinks(true);
    WebSiteLabel = addContact("WebSiteLabel");
    WebSiteLabel->setOpenExternalLinks(true);
    AddressLabel = addContact("AddressLabel");
    TelephoneLabel = addContact("TelephoneLabel");
    layout->addWidget(contact);

    OKButton = AddInfoBoxOkButton(this, layout);
}

void TCustomAboutForm::FormShow()
{
    TScaledForm::FormShow();
    const QString fileName = Environment().programFile();
    // Without its version facts the box is not shown: it closes as soon as it opened.
    th::ScopeGuard closeBox([this] {
        // Queued because the form is still in the middle of being shown; the close runs once
        // control is back in the event loop. A modal box ends through its result, a modeless one
        // is hidden.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (Modal())
                    SetModalResult(mrCancel);
                else
                    Hide();
            },
            Qt::QueuedConnection);
    });
    const TProgramVersionInfo info = VersionReader(fileName);
    // From here on the box stays open; the guard only covers the reading of the version facts.
    closeBox.dismiss();
    VersionLabel->setText(info.FixedVersion());
    FileNameLabel->setText(fileName);
    ProductNameLabel->setText(info.ProductName);
    ProductVersionLabel->setText(info.ProductVersion);
    NoticeLabel->setText(info.LegalCopyright + QLatin1Char(' ') + info.CompanyName);
    const QFileInfo file(fileName);
    FileDateLabel->setText(QLocale().toString(file.lastModified(), QLocale::ShortFormat));
    // The icon is looked for until one is found and then kept for later shows. The main form's
    // icon comes before the application's, and with neither the label stays empty.
    if (ProgramIcon->pixmap().isNull()) {
        QIcon icon;
        if (TForm *main = Application->MainForm())
            icon = main->windowIcon();
        if (icon.isNull())
            icon = Application->Icon();
        if (!icon.isNull())
            ProgramIcon->setPixmap(icon.pixmap(32, 32));
    }
    // Both values go into rich text, where an unescaped double quote would end the href attribute
    // early.
    const QString email = Contact.Email.toHtmlEscaped();
    const QString site = Contact.WebSite.toHtmlEscaped();
    // The placeholder stands twice, and arg() fills both, so the address is link target and
    // visible text alike.
    EmailLabel->setText(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(email));
    WebSiteLabel->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(site));
    AddressLabel->setText(Contact.PostalAddress);
    TelephoneLabel->setText(Contact.Telephone);
}
