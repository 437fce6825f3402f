#!/usr/bin/env python3
"""A local SMTP server for the mail tests.

Listens on 127.0.0.1 on a free port and prints "PORT <n>" once ready. Recipients whose local
part starts with "bad" and senders whose local part starts with "refused" are refused with 550.
When a recipient's local part starts with "drop", the server reads one line of the DATA and then
closes the connection without an answer; when one starts with "spam", the message is refused
with 554 after its DATA (logged as event "refused").
Every command the tests look at is appended to the log file as one JSON object per line, before
the server answers it, so a client that has its answer can read the log.
Options: --log FILE (required), --tls CERT KEY (offer STARTTLS), --auth USER PASSWORD (accept
this log-in, offered only after STARTTLS), --auth-without-tls (offer it without TLS too),
--require-auth (refuse mail without log-in), --delay-ms N (answer each recipient N
milliseconds late: a slow server).

With --parse the script reads one message from stdin with Python's email package instead and
prints what it decoded as one JSON object.
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import sys

from aiosmtpd.smtp import SMTP, AuthResult


class Recorder:
    def __init__(self, log, delay_ms=0):
        self.log = log
        self.delay = delay_ms / 1000.0

    def write(self, **event):
        with open(self.log, "a", encoding="utf-8") as f:
            f.write(json.dumps(event) + "\n")

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        self.write(event="ehlo", name=hostname, tls=session.ssl is not None)
        session.host_name = hostname
        return responses

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        refused = address.split("@")[0].lower().startswith("refused")
        self.write(event="mail", address=address, options=mail_options, accepted=not refused)
        if refused:
            return "550 5.7.1 Sender refused"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.delay:
            await asyncio.sleep(self.delay)
        refused = address.split("@")[0].lower().startswith("bad")
        self.write(event="rcpt", address=address, accepted=not refused)
        if refused:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        content = envelope.original_content or envelope.content
        if any(r.split("@")[0].lower().startswith("spam") for r in envelope.rcpt_tos):
            self.write(event="refused", rcpts=envelope.rcpt_tos)
            return "554 5.7.1 Message refused"
        self.write(event="data", sender=envelope.mail_from, rcpts=envelope.rcpt_tos,
                   content=base64.b64encode(content).decode("ascii"),
                   tls=session.ssl is not None, authenticated=bool(session.authenticated))
        return "250 Message accepted"


class DroppingSMTP(SMTP):
    """Drops the link during DATA for recipients starting with "drop"."""

    async def smtp_DATA(self, arg):
        dropping = any(r.split("@")[0].lower().startswith("drop")
                       for r in self.envelope.rcpt_tos)
        if not dropping:
            return await super().smtp_DATA(arg)
        await self.push("354 End data with <CR><LF>.<CR><LF>")
        line = await self._reader.readuntil(b"\r\n")
        self.event_handler.write(event="drop", received=len(line))
        self.transport.abort()


def mailboxes(header):
    if header is None:
        return []
    return [{"name": a.display_name, "address": a.addr_spec} for a in header.addresses]


def parse_message(raw):
    """The message as Python's email package reads it, strictly (policy.default)."""
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    defects = [type(d).__name__ for d in msg.defects]
    parts = []
    for part in msg.walk():
        defects += [type(d).__name__ for d in part.defects]
        if part.is_multipart():
            continue
        entry = {"type": part.get_content_type(), "filename": part.get_filename(),
                 "disposition": part.get_content_disposition()}
        payload = part.get_payload(decode=True) or b""
        entry["size"] = len(payload)
        if part.get_content_maintype() == "text":
            entry["text"] = part.get_content()
        parts.append(entry)
    return {"subject": str(msg["subject"]), "from": mailboxes(msg["from"]),
            "to": mailboxes(msg["to"]), "cc": mailboxes(msg["cc"]),
            "headers": [k.lower() for k in msg.keys()],
            "x": {k.lower(): str(v) for k, v in msg.items() if k.lower().startswith("x-")},
            "type": msg.get_content_type(), "parts": parts, "defects": defects}


def main():
    if "--parse" in sys.argv[1:]:
        print(json.dumps(parse_message(sys.stdin.buffer.read())))
        return
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--tls", nargs=2)
    parser.add_argument("--auth", nargs=2)
    parser.add_argument("--auth-without-tls", action="store_true")
    parser.add_argument("--require-auth", action="store_true")
    parser.add_argument("--delay-ms", type=int, default=0)
    args = parser.parse_args()

    recorder = Recorder(args.log, args.delay_ms)
    tls_context = None
    if args.tls:
        import ssl
        tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls_context.load_cert_chain(args.tls[0], args.tls[1])

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (args.auth is not None
              and auth_data.login == args.auth[0].encode()
              and auth_data.password == args.auth[1].encode())
        recorder.write(event="auth", mechanism=mechanism, ok=ok)
        # Not "handled": aiosmtpd then answers a refusal with 535 itself.
        return AuthResult(success=ok, handled=False)

    def factory():
        return DroppingSMTP(recorder, hostname="test.local", tls_context=tls_context,
                            auth_required=args.require_auth,
                            auth_require_tls=not args.auth_without_tls,
                            authenticator=authenticator if args.auth else None, timeout=30)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)
    # Ends with the test: the test kills the process, or closes its stdin.
    loop.add_reader(sys.stdin, loop.stop)
    loop.run_forever()


if __name__ == "__main__":
    main()
