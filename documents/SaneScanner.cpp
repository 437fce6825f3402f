/*
 * Finds scanners through SANE, reads and sets their options, and turns scanned frames into QImage
 * pages. Calls go through sane(), which loads the library on first use, and ensureSane, which
 * starts it once and must succeed before a device is listed or opened. A TSaneDevice holds one
 * open handle from constructor to destructor. Its settings methods look up an option by its SANE
 * name, then read or write it by index; a device without the option yields a default or is left
 * alone. Acquire scans with the settings in force, so they are made before it.
 */
#include "documents/SaneScanner.h"

#include "platform/core/Exception.h"
#include "platform/modules/LazyLibrary.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QByteArray>
#include <cstring>
#include <vector>

namespace documents {

namespace {

const QString SSaneError = QStringLiteral("Scanner error: %1");
const QString SSaneNotLoaded = QStringLiteral("The scanning library could not be loaded: %1");

/// The functions of SANE the scanner calls. The library is loaded by the first scan, not linked:
/// linked, it and the USB and device libraries it depends on were mapped at every start of the
/// program.
struct SaneFunctions
{
    decltype(&sane_init) init;
    decltype(&sane_exit) exit;
    decltype(&sane_get_devices) get_devices;
    decltype(&sane_strstatus) strstatus;
    decltype(&sane_open) open;
    decltype(&sane_close) close;
    decltype(&sane_get_option_descriptor) get_option_descriptor;
    decltype(&sane_control_option) control_option;
    decltype(&sane_start) start;
    decltype(&sane_get_parameters) get_parameters;
    decltype(&sane_read) read;
    decltype(&sane_cancel) cancel;
};

/// Loaded once per process, by the first look for a scanner; raises when it cannot be.
const SaneFunctions &sane()
{
    static th::LazyLibrary<SaneFunctions> library(
        TH_SANE_LIBRARY, [](SaneFunctions &f, th::FunctionResolver &resolve) {
            resolve(f.init, "sane_init");
            resolve(f.exit, "sane_exit");
            resolve(f.get_devices, "sane_get_devices");
            resolve(f.strstatus, "sane_strstatus");
            resolve(f.open, "sane_open");
            resolve(f.close, "sane_close");
            resolve(f.get_option_descriptor, "sane_get_option_descriptor");
            resolve(f.control_option, "sane_control_option");
            resolve(f.start, "sane_start");
            resolve(f.get_parameters, "sane_get_parameters");
            resolve(f.read, "sane_read");
            resolve(f.cancel, "sane_cancel");
        });
    return library.functions(SSaneNotLoaded);
}

/// SANE is started once per run and closed when the program ends.
class SaneLibrary
{
public:
    // Calling sane() here completes the loader's static object first. Statics are destroyed in
    // reverse order, so at program end the destructor below can still call exit.
    SaneLibrary() : m_sane(sane())
    {
        SANE_Int version = 0;
        m_ok = m_sane.init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    ~SaneLibrary()
    {
        if (m_ok)
            m_sane.exit();
    }
    bool ok() const { return m_ok; }

private:
    const SaneFunctions &m_sane;
    bool m_ok = false;
};

void ensureSane()
{
    // Built by the first call. If init failed, the object stays and every later call raises again;
    // if the constructor itself threw, the next call tries once more.
    static SaneLibrary library;
    if (!library.ok())
        throw Exception(SSaneError.arg(QStringLiteral("SANE could not start")));
}

// Turns any status but GOOD into an exception with SANE's own text. A status that is a normal
// outcome, such as the end of a frame, must be handled before calling this.
void saneCheck(SANE_Status status)
{
    if (status != SANE_STATUS_GOOD)
        throw Exception(SSaneError.arg(QString::fromUtf8(sane().strstatus(status))));
}

SANE_Handle handleOf(void *handle)
{
    return static_cast<SANE_Handle>(handle);
}

// Judged by the source's name, ignoring case, so that Acquire knows whether to ask for more pages.
// "ADF Front" and "Duplex" count as feeders, "Flatbed" does not.
bool isFeeder(const QString &source)
{
    return source.contains(QLatin1String("ADF"), Qt::CaseInsensitive) ||
           source.contains(QLatin1String("Feeder"), Qt::CaseInsensitive) ||
           source.contains(QLatin1String("Duplex"), Qt::CaseInsensitive);
}

/// One frame's bytes as an image of the matching format.
QImage frameImage(const SANE_Parameters &p, const QByteArray &data, int lines)
{
    const int width = p.pixels_per_line;
    const int bpl = p.bytes_per_line;
    if (width <= 0 || lines <= 0 || bpl <= 0)
        return {};
    // Rows are located by SANE's bytes per line, while QImage pads its own lines to four bytes.
    // The two strides can differ, hence the copy row by row instead of one block.
    const auto row = [&](int y) {
        return reinterpret_cast<const uchar *>(data.constData()) + qsizetype(y) * bpl;
    };
    if (p.format == SANE_FRAME_GRAY && p.depth == 1) {
        // SANE's line art: a set bit is black, the leftmost pixel in the top bit.
        QImage image(width, lines, QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        // The shorter line length bounds the copy: 10 pixels may take 2 bytes from SANE and take 4
        // in the image, so 2 are copied.
        for (int y = 0; y < lines; ++y)
            std::memcpy(image.scanLine(y), row(y), size_t(qMin(bpl, int(image.bytesPerLine()))));
        return image;
    }
    if (p.format == SANE_FRAME_GRAY && p.depth == 8) {
        QImage image(width, lines, QImage::Format_Grayscale8);
        for (int y = 0; y < lines; ++y)
            std::memcpy(image.scanLine(y), row(y), size_t(width));
        return image;
    }
    if (p.format == SANE_FRAME_GRAY && p.depth == 16) {
        QImage image(width, lines, QImage::Format_Grayscale16);
        for (int y = 0; y < lines; ++y)
            std::memcpy(image.scanLine(y), row(y), size_t(width) * 2);
        return image;
    }
    if (p.format == SANE_FRAME_RGB && p.depth == 8) {
        QImage image(width, lines, QImage::Format_RGB888);
        for (int y = 0; y < lines; ++y)
            std::memcpy(image.scanLine(y), row(y), size_t(width) * 3);
        return image;
    }
    if (p.format == SANE_FRAME_RGB && p.depth == 16) {
        // QImage has no packed format of three 16-bit samples, so each pixel is widened to four,
        // the last one opaque. Pixel 2 reads samples 6, 7 and 8.
        QImage image(width, lines, QImage::Format_RGBX64);
        for (int y = 0; y < lines; ++y) {
            const auto *in = reinterpret_cast<const quint16 *>(row(y));
            auto *out = reinterpret_cast<QRgba64 *>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                out[x] = QRgba64::fromRgba64(in[3 * x], in[3 * x + 1], in[3 * x + 2], 0xffff);
        }
        return image;
    }
    throw Exception(SSaneError.arg(QStringLiteral("unsupported image format")));
}

} // namespace

QStringList SaneDeviceNames()
{
    ensureSane();
    const SANE_Device **devices = nullptr;
    // SANE_FALSE asks for network devices as well as local ones. The list belongs to SANE and ends
    // with a null entry, so the names are copied out.
    saneCheck(sane().get_devices(&devices, SANE_FALSE));
    QStringList names;
    for (int i = 0; devices && devices[i]; ++i)
        names << QString::fromUtf8(devices[i]->name);
    return names;
}

QString FindSaneDevice(const QString &Pattern)
{
    ensureSane();
    const SANE_Device **devices = nullptr;
    saneCheck(sane().get_devices(&devices, SANE_FALSE));
    for (int i = 0; devices && devices[i]; ++i) {
        // The three texts are joined so that the pattern can match any of them or run across two
        // neighbours. The first device that matches wins, and an empty pattern matches the first
        // one listed.
        const QString text = QString::fromUtf8(devices[i]->name) + u' ' +
                             QString::fromUtf8(devices[i]->vendor) + u' ' +
                             QString::fromUtf8(devices[i]->model);
        if (text.contains(Pattern, Qt::CaseInsensitive))
            return QString::fromUtf8(devices[i]->name);
    }
    throw Exception(SSaneError.arg(QStringLiteral("no device named ") + Pattern));
}

TSaneDevice::TSaneDevice(const QString &Name) : m_name(Name)
{
    ensureSane();
    SANE_Handle handle = nullptr;
    saneCheck(sane().open(Name.toUtf8().constData(), &handle));
    m_handle = handle;
}

TSaneDevice::~TSaneDevice()
{
    if (m_handle)
        sane().close(handleOf(m_handle));
}

int TSaneDevice::optionIndex(const char *name) const
{
    // Option 0 holds the number of options, so the search starts at 1 and ends at the first null
    // descriptor. An inactive option is reported as absent. Setting one option can change which
    // others are active, so callers look the index up anew instead of keeping it.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor *d = sane().get_option_descriptor(handleOf(m_handle), i);
        if (!d)
            return -1;
        if (d->name && std::strcmp(d->name, name) == 0)
            return SANE_OPTION_IS_ACTIVE(d->cap) ? i : -1;
    }
}

QStringList TSaneDevice::stringList(int index) const
{
    QStringList values;
    const SANE_Option_Descriptor *d = sane().get_option_descriptor(handleOf(m_handle), index);
    if (d && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (int i = 0; d->constraint.string_list[i]; ++i)
            values << QString::fromUtf8(d->constraint.string_list[i]);
    return values;
}

QString TSaneDevice::stringValue(int index) const
{
    const SANE_Option_Descriptor *d = sane().get_option_descriptor(handleOf(m_handle), index);
    if (!d || d->type != SANE_TYPE_STRING)
        return QString();
    // The extra zero byte keeps the text terminated even if the device fills the whole option
    // size.
    std::vector<char> buffer(size_t(d->size) + 1, 0);
    if (sane().control_option(handleOf(m_handle), index, SANE_ACTION_GET_VALUE, buffer.data(),
                              nullptr) != SANE_STATUS_GOOD)
        return QString();
    return QString::fromUtf8(buffer.data());
}

void TSaneDevice::setString(int index, const QString &value)
{
    const SANE_Option_Descriptor *d = sane().get_option_descriptor(handleOf(m_handle), index);
    if (!d || d->type != SANE_TYPE_STRING)
        return;
    // The option's size counts the terminating zero, so at most size - 1 bytes are copied: with
    // size 8, a value of 10 bytes is cut to 7. The rest of the buffer stays zero and ends the
    // string.
    std::vector<char> buffer(size_t(d->size) + 1, 0);
    const QByteArray bytes = value.toUtf8();
    std::memcpy(buffer.data(), bytes.constData(),
                size_t(qMin(bytes.size(), qsizetype(d->size) - 1)));
    saneCheck(sane().control_option(handleOf(m_handle), index, SANE_ACTION_SET_VALUE, buffer.data(),
                                    nullptr));
}

void TSaneDevice::setNumber(int index, int value)
{
    const SANE_Option_Descriptor *d = sane().get_option_descriptor(handleOf(m_handle), index);
    if (!d)
        return;
    // Fixed-point options carry 16 fractional bits: 300 is sent as 300 * 65536 = 19660800. Other
    // types take the plain integer.
    SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : value;
    saneCheck(
        sane().control_option(handleOf(m_handle), index, SANE_ACTION_SET_VALUE, &word, nullptr));
}

int TSaneDevice::numberValue(int index) const
{
    const SANE_Option_Descriptor *d = sane().get_option_descriptor(handleOf(m_handle), index);
    if (!d || d->size < SANE_Int(sizeof(SANE_Word)))
        return 0;
    // An option may hold several words; the buffer has room for them all, and only the first is
    // returned.
    std::vector<SANE_Word> words(size_t(d->size) / sizeof(SANE_Word) + 1, 0);
    if (sane().control_option(handleOf(m_handle), index, SANE_ACTION_GET_VALUE, words.data(),
                              nullptr) != SANE_STATUS_GOOD)
        return 0;
    // Adding 0.5 rounds to the nearest whole number: 299.99 comes back as 300, where truncation
    // would give 299.
    return d->type == SANE_TYPE_FIXED ? int(SANE_UNFIX(words[0]) + 0.5) : words[0];
}

QVector<int> TSaneDevice::Resolutions() const
{
    const int index = optionIndex(SANE_NAME_SCAN_RESOLUTION);
    if (index < 0)
        return {};
    const SANE_Option_Descriptor *d = sane().get_option_descriptor(handleOf(m_handle), index);
    const bool fixed = d->type == SANE_TYPE_FIXED;
    const auto value = [fixed](SANE_Word w) { return fixed ? int(SANE_UNFIX(w) + 0.5) : int(w); };
    QVector<int> values;
    // The first word of a list is its length: 3, 75, 150, 300 yields 75, 150 and 300. With neither
    // a list nor a range the result stays empty.
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        const SANE_Word *list = d->constraint.word_list;
        for (int i = 1; i <= list[0]; ++i)
            values << value(list[i]);
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        values =
            ResolutionsInRange(value(d->constraint.range->min), value(d->constraint.range->max));
    }
    return values;
}

TScanPixelType TSaneDevice::CurrentPixelType() const
{
    const int modeIndex = optionIndex(SANE_NAME_SCAN_MODE);
    const int depthIndex = optionIndex(SANE_NAME_BIT_DEPTH);
    const QString mode = modeIndex < 0 ? QString() : stringValue(modeIndex);
    // Without an active depth option 8 bits are assumed, which leaves the decision to the mode.
    const int depth = depthIndex < 0 ? 8 : numberValue(depthIndex);
    // Depth 1 counts as monochrome whatever the mode is called, because SetPixelType may have
    // settled for grey at one bit.
    if (mode.compare(QLatin1String(SANE_VALUE_SCAN_MODE_LINEART), Qt::CaseInsensitive) == 0 ||
        depth == 1)
        return sptMonochrome;
    if (mode.compare(QLatin1String(SANE_VALUE_SCAN_MODE_GRAY), Qt::CaseInsensitive) == 0)
        return depth == 16 ? sptGray16 : sptGray8;
    if (mode.compare(QLatin1String(SANE_VALUE_SCAN_MODE_COLOR), Qt::CaseInsensitive) == 0)
        return depth == 16 ? sptColor16 : sptColor;
    return sptOther;
}

bool TSaneDevice::SupportsDuplex() const
{
    const int index = optionIndex(SANE_NAME_SCAN_SOURCE);
    if (index < 0)
        return false;
    for (const QString &source : stringList(index))
        if (source.contains(QLatin1String("Duplex"), Qt::CaseInsensitive))
            return true;
    return false;
}

void TSaneDevice::SetResolution(int DotsPerInch)
{
    const int index = optionIndex(SANE_NAME_SCAN_RESOLUTION);
    if (index >= 0 && DotsPerInch > 0)
        setNumber(index, DotsPerInch);
}

void TSaneDevice::SetPixelType(TScanPixelType Type)
{
    if (Type == sptOther)
        return;
    const int modeIndex = optionIndex(SANE_NAME_SCAN_MODE);
    if (modeIndex >= 0) {
        const QStringList modes = stringList(modeIndex);
        QString wanted =
            QLatin1String(Type == sptColor || Type == sptColor16 ? SANE_VALUE_SCAN_MODE_COLOR
                                                                 : SANE_VALUE_SCAN_MODE_GRAY);
        // Line art where the device has it; otherwise grey at one bit.
        if (Type == sptMonochrome && modes.contains(QLatin1String(SANE_VALUE_SCAN_MODE_LINEART)))
            wanted = QLatin1String(SANE_VALUE_SCAN_MODE_LINEART);
        // Compared without regard to case but sent in the device's own spelling. A mode the device
        // does not list leaves the setting as it was.
        for (const QString &mode : modes)
            if (mode.compare(wanted, Qt::CaseInsensitive) == 0)
                setString(modeIndex, mode);
    }
    // The mode may switch the depth option on or off.
    const int depthIndex = optionIndex(SANE_NAME_BIT_DEPTH);
    if (depthIndex >= 0) {
        const int depth = Type == sptMonochrome                       ? 1
                          : (Type == sptGray16 || Type == sptColor16) ? 16
                                                                      : 8;
        try {
            setNumber(depthIndex, depth);
        } catch (const Exception &) {
            // A depth the device does not offer: it keeps its own.
        }
    }
}

void TSaneDevice::SetDuplex(bool Duplex)
{
    const int index = optionIndex(SANE_NAME_SCAN_SOURCE);
    if (index < 0)
        return;
    const QStringList sources = stringList(index);
    const QString current = stringValue(index);
    // Turning duplex on takes the first source with that word in its name. Turning it off acts
    // only when such a source is in use, so a flatbed already chosen is not replaced.
    if (Duplex) {
        for (const QString &source : sources)
            if (source.contains(QLatin1String("Duplex"), Qt::CaseInsensitive)) {
                setString(index, source);
                return;
            }
    } else if (current.contains(QLatin1String("Duplex"), Qt::CaseInsensitive)) {
        for (const QString &source : sources)
            if (!source.contains(QLatin1String("Duplex"), Qt::CaseInsensitive)) {
                setString(index, source);
                return;
            }
    }
}

QList<QImage> TSaneDevice::Acquire(const std::function<bool(int)> &Progress, int &DotsPerInch)
{
    SANE_Handle handle = handleOf(m_handle);
    const int resolutionIndex = optionIndex(SANE_NAME_SCAN_RESOLUTION);
    DotsPerInch = resolutionIndex < 0 ? 0 : numberValue(resolutionIndex);
    // Gives the caller a positive resolution even when the device reports none.
    if (DotsPerInch <= 0)
        DotsPerInch = 72;
    const int sourceIndex = optionIndex(SANE_NAME_SCAN_SOURCE);
    const bool feeder = sourceIndex >= 0 && isFeeder(stringValue(sourceIndex));
    QList<QImage> pages;
    std::vector<SANE_Byte> buffer(65536);
    // One round per page. A feeder goes on until start reports no more documents, which ends the
    // job normally once a page has been kept; with no page yet it is raised as an error. Other
    // sources stop after one round.
    for (;;) {
        const SANE_Status started = sane().start(handle);
        if (started == SANE_STATUS_NO_DOCS && !pages.isEmpty())
            break;
        if (started != SANE_STATUS_GOOD) {
            // Must precede saneCheck, which throws and would leave the scan uncancelled.
            sane().cancel(handle);
            saneCheck(started);
        }
        SANE_Parameters p;
        if (sane().get_parameters(handle, &p) != SANE_STATUS_GOOD) {
            sane().cancel(handle);
            saneCheck(SANE_STATUS_INVAL);
        }
        // SANE gives -1 lines when the height is not known in advance. Then expected is -1, no
        // memory is reserved and the progress stays at 0.
        const qint64 expected = p.lines > 0 ? qint64(p.lines) * p.bytes_per_line : -1;
        QByteArray data;
        if (expected > 0)
            data.reserve(qsizetype(expected));
        for (;;) {
            SANE_Int length = 0;
            const SANE_Status status =
                sane().read(handle, buffer.data(), SANE_Int(buffer.size()), &length);
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD) {
                sane().cancel(handle);
                saneCheck(status);
            }
            data.append(reinterpret_cast<const char *>(buffer.data()), length);
            // With 100 lines of 300 bytes expected is 30000, so 15000 bytes read give 50. Data
            // beyond the announced size is held at 100.
            const int percent =
                expected > 0 ? int(qMin<qint64>(100, data.size() * 100 / expected)) : 0;
            // A false answer stops the scan: the finished pages are returned and the page in
            // progress is dropped.
            if (Progress && !Progress(percent)) {
                sane().cancel(handle);
                return pages;
            }
        }
        // The height comes from the bytes received, since p.lines may be unknown. An incomplete
        // last line is left out: 30100 bytes at 300 a line make 100 lines.
        const int lines = p.bytes_per_line > 0 ? int(data.size() / p.bytes_per_line) : 0;
        const QImage page = frameImage(p, data, lines);
        if (!page.isNull())
            pages << page;
        if (!feeder)
            break;
    }
    // Needed after a normal end too: SANE expects cancel to close the job before the device is
    // used again.
    sane().cancel(handle);
    return pages;
}

} // namespace documents
