#!/usr/bin/env python3
"""A one-connection SMTP submission server on 127.0.0.1 for the mail tests.

STARTTLS with the given certificate is required, then AUTH PLAIN for one user and password; one
recipient address can be refused with 550. The port goes into DIR/port once the server listens;
when the connection ends (or after LIMIT seconds) what it received goes into DIR/received.json:
the refused recipients and each message with its envelope, TLS state, login and MIME parts as
the standard library's mail parser reads them.

usage: smtp_tls_server.py DIR CERT KEY USER PASSWORD REFUSED LIMIT
"""
import asyncio
import base64
import email
import email.policy
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parsed(raw):
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    out = {
        "from": str(msg.get("From", "")),
        "to": [a.addr_spec for a in msg["To"].addresses] if msg["To"] else [],
        "subject": str(msg.get("Subject", "")),
        "has_date": msg["Date"] is not None,
        "has_message_id": msg["Message-Id"] is not None,
        "body": "",
        "attachments": [],
    }
    for part in msg.walk():
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            out["attachments"].append({
                "filename": part.get_filename(),
                "content_type": part.get_content_type(),
                "bytes": base64.b64encode(part.get_payload(decode=True)).decode(),
            })
        elif part.get_content_type() == "text/plain":
            out["body"] = part.get_content()
    return out


class Handler:
    def __init__(self, refused):
        self.refused = refused
        self.record = {"refused": [], "messages": []}

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address == self.refused:
            self.record["refused"].append(address)
            return "550 5.1.1 mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        message = parsed(envelope.original_content)
        message.update({
            "tls": session.ssl is not None,
            "login": session.auth_data.login.decode() if session.authenticated else "",
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
        })
        self.record["messages"].append(message)
        return "250 OK queued"


def main():
    out_dir, cert, key, user, password, refused, limit = sys.argv[1:8]
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    handler = Handler(refused)

    def authenticator(server, session, envelope, mechanism, data):
        ok = (mechanism == "PLAIN" and isinstance(data, LoginPassword) and data.login == user.encode() and
              data.password == password.encode())
        return AuthResult(success=ok, handled=False, auth_data=data if ok else None)

    async def serve():
        loop = asyncio.get_running_loop()
        ended = loop.create_future()

        class Session(SMTP):
            def connection_lost(self, error):
                super().connection_lost(error)
                if not ended.done():
                    ended.set_result(None)

        def protocol():
            return Session(handler, hostname="localhost", tls_context=context, require_starttls=True,
                           auth_required=True, auth_require_tls=True, authenticator=authenticator, timeout=20)

        server = await loop.create_server(protocol, "127.0.0.1", 0)
        port = server.sockets[0].getsockname()[1]
        with open(os.path.join(out_dir, "port.tmp"), "w") as f:
            f.write(str(port))
        os.rename(os.path.join(out_dir, "port.tmp"), os.path.join(out_dir, "port"))
        try:
            await asyncio.wait_for(ended, float(limit))
        except asyncio.TimeoutError:
            pass
        server.close()

    asyncio.run(serve())
    with open(os.path.join(out_dir, "received.json"), "w") as f:
        json.dump(handler.record, f, ensure_ascii=False)


if __name__ == "__main__":
    main()
