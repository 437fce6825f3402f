#!/usr/bin/env python3
"""A local SMTP server for the mail tests.

Listens on 127.0.0.1 on a free port and prints "PORT <n>" once ready. Recipients whose local
part starts with "bad" and senders whose local part starts with "refused" are refused with 550.
Every command the tests look at is appended to the log file as one JSON object per line, before
the server answers it, so a client that has its answer can read the log.
Options: --log FILE (required), --tls CERT KEY (offer STARTTLS), --auth USER PASSWORD (accept
this log-in, offered only after STARTTLS), --auth-without-tls (offer it without TLS too),
--require-auth (refuse mail without log-in).
"""
import argparse
import asyncio
import base64
import json
import sys

from aiosmtpd.smtp import SMTP, AuthResult


class Recorder:
    def __init__(self, log):
        self.log = log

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
        refused = address.split("@")[0].lower().startswith("bad")
        self.write(event="rcpt", address=address, accepted=not refused)
        if refused:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        content = envelope.original_content or envelope.content
        self.write(event="data", sender=envelope.mail_from, rcpts=envelope.rcpt_tos,
                   content=base64.b64encode(content).decode("ascii"),
                   tls=session.ssl is not None, authenticated=bool(session.authenticated))
        return "250 Message accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--tls", nargs=2)
    parser.add_argument("--auth", nargs=2)
    parser.add_argument("--auth-without-tls", action="store_true")
    parser.add_argument("--require-auth", action="store_true")
    args = parser.parse_args()

    recorder = Recorder(args.log)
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
        return AuthResult(success=ok)

    def factory():
        return SMTP(recorder, hostname="test.local", tls_context=tls_context,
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
