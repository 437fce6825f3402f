/*
 * Answers whether a folder exists, whether a host can be reached and whether a folder can be
 * written to. The host check goes through a replaceable HostCheck, which resolves the name to an
 * address and then repeats an echo until one succeeds or the attempts run out. The default echo
 * uses ICMP and turns to a TCP connection only when no ICMP socket can be had. InstallHandlers
 * puts the folder and host checks into the shared handler variables.
 */
#include "framework/core/zbvFastDirExist.h"

#include "controls/core/WinsockUtils.h"
#include "controls/core/zbvLibUtils.h"
#include "platform/core/SysUtils.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zbvFastDirExist {

namespace {

/// A socket closed on every path.
class SocketHandle
{
public:
    explicit SocketHandle(int fd) : m_fd(fd) {}
    ~SocketHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time, perhaps after it was reused.
    SocketHandle(const SocketHandle &) = delete;
    SocketHandle &operator=(const SocketHandle &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// An interrupting signal is not taken for a timeout. True can also mean an error on the socket, so
// the callers still examine the outcome.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd entry{fd, events, 0};
    int result;
    do
        result = ::poll(&entry, 1, timeoutMs);
    while (result < 0 && errno == EINTR);
    return result > 0;
}

/// -1: the system refuses ICMP sockets to this user; 0: no answer; 1: an answer.
int icmpEcho(const sockaddr_in &address, int timeoutMs)
{
    SocketHandle socket(::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP));
    if (socket.fd() < 0)
        return -1;
    icmphdr request{};
    request.type = ICMP_ECHO;
    request.un.echo.sequence = htons(1);
    // The kernel sets the identifier and the checksum of datagram ICMP sockets.
    if (::sendto(socket.fd(), &request, sizeof request, 0,
                 reinterpret_cast<const sockaddr *>(&address), sizeof address) < 0)
        return 0;
    if (!waitFor(socket.fd(), POLLIN, timeoutMs))
        return 0;
    icmphdr reply{};
    const ssize_t size = ::recv(socket.fd(), &reply, sizeof reply, 0);
    // The signed cast matters: recv returns -1 on failure, which an unsigned comparison would turn
    // into a huge size.
    return size >= ssize_t(sizeof reply) && reply.type == ICMP_ECHOREPLY ? 1 : 0;
}

bool tcpProbe(sockaddr_in address, int timeoutMs)
{
    SocketHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    if (socket.fd() < 0)
        return false;
    // The file-sharing port: a workstation or server that is up accepts or refuses at once.
    address.sin_port = htons(445);
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return true;
    // A refusal is an answer too, so it proves that the host is up.
    if (errno == ECONNREFUSED)
        return true;
    if (errno != EINPROGRESS)
        return false;
    if (!waitFor(socket.fd(), POLLOUT, timeoutMs))
        return false;
    // Writable only means that the connection attempt has ended; SO_ERROR tells how.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return false;
    return error == 0 || error == ECONNREFUSED;
}

HostCheck defaultHostCheck()
{
    return HostCheck{[](const QString &host) { return GetIPFromHost(host); }, &EchoRequest, 500, 3};
}

} // namespace

bool BetterDirectoryExists(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    // A path with an extension is taken as a file and its folder is tested: "/data/list.txt" tests
    // "/data/", while "/data/in" tests "/data/in/". A bare "list.txt" leaves no folder and gives
    // false.
    const QString folder =
        ExtractFileExt(path).isEmpty() ? IncludeTrailingPathDelimiter(path) : ExtractFilePath(path);
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    return info.exists() && info.isDir();
}

HostCheck &HostChecker()
{
    // Made on first use and returned by reference, so an assignment through it changes all later
    // host checks.
    static HostCheck check = defaultHostCheck();
    return check;
}

void ResetHostChecker()
{
    HostChecker() = defaultHostCheck();
}

bool DoesHostExist(const QString &host)
{
    try {
        const HostCheck &check = HostChecker();
        const QString address = check.Resolve ? check.Resolve(host) : QString();
        if (address.isEmpty() || !check.Echo)
            return false;
        for (int attempt = 0; attempt < check.Attempts; ++attempt)
            if (check.Echo(address, check.TimeoutMs))
                return true;
        return false;
    } catch (...) {
        // A host that cannot be checked counts as unreachable.
        return false;
    }
}

bool EchoRequest(const QString &ipv4, int timeoutMs)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, ipv4.toLatin1().constData(), &address.sin_addr) != 1)
        return false;
    // Only -1 leads to the TCP probe; an ICMP request left unanswered is final for this attempt.
    const int echo = icmpEcho(address, timeoutMs);
    if (echo >= 0)
        return echo == 1;
    return tcpProbe(address, timeoutMs);
}

bool DirectoryIsWritable(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    // Really creating a file also catches read-only mounts, which permission bits would not show.
    // The probe file is removed when the object goes out of scope.
    QTemporaryFile probe(IncludeTrailingPathDelimiter(path) + QStringLiteral("probe_XXXXXX"));
    return probe.open();
}

void InstallHandlers()
{
    BetterDirectoryExistsHandler = [](const QString &path) {
        return zbvFastDirExist::BetterDirectoryExists(path);
    };
    DoesHostExistHandler = [](const QString &host) { return zbvFastDirExist::DoesHostExist(host); };
}

} // namespace zbvFastDirExist
