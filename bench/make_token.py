"""Prints an access token of user "bench", valid for 12 hours, signed with the secret given.
   python3 bench/make_token.py SECRET"""
import base64
import hashlib
import hmac
import json
import sys
import time


def b64(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=")


def token(secret, username="bench", issuer="equipment", lifetime=43200):
    head = b64(json.dumps({"alg": "HS256", "typ": "JWT"}, separators=(",", ":")).encode())
    claims = {"username": username, "exp": int(time.time()) + lifetime, "iss": issuer}
    body = b64(json.dumps(claims, separators=(",", ":")).encode())
    sig = b64(hmac.new(secret.encode(), head + b"." + body, hashlib.sha256).digest())
    return (head + b"." + body + b"." + sig).decode()


if __name__ == "__main__":
    print(token(sys.argv[1]))
