"""HTTP client of the load benchmarks (bench/faults_client.py, bench/soak_client.py): one keep-alive
connection to the service on 127.0.0.1, opened again after any error, and the outcome of each
request as the reports count them:
  ok (answered as a success), fail (answered with another code or message), http (another HTTP
  status or a body that is not what the request expects), conn (connection refused, reset or
  closed), timeout (no answer within the client's time-out); the load scripts add ok-empty
  (answered "ok" without the data a success carries).
"""
import http.client
import json
import socket


def detail_of(text):
    return text[:200].decode("utf-8", "replace")


def envelope(status, text):
    """(outcome, parsed answer or None, detail) of a JSON answer {"code":200,"msg":"ok",...}"""
    try:
        parsed = json.loads(text)
    except ValueError:
        return "http", None, "not JSON: " + detail_of(text)
    if not isinstance(parsed, dict) or parsed.get("code") != 200 or parsed.get("msg") != "ok":
        return "fail", parsed, detail_of(text)
    return "ok", parsed, ""


class Client:
    """One keep-alive connection, opened again after any error."""

    def __init__(self, port, token, timeout):
        self.port, self.timeout = port, timeout
        self.token = token
        self.headers = {"Content-Type": "application/json", "token": token}
        self.conn = None

    def send(self, method, path, body=None, headers=None):
        """(outcome, status, body bytes, detail); outcome ok for any answer with status 200"""
        if self.conn is None:
            self.conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=self.timeout)
        try:
            self.conn.request(method, path, body, headers if headers is not None else self.headers)
            answer = self.conn.getresponse()
            text = answer.read()
        except (socket.timeout, TimeoutError) as err:
            self.reset()
            return "timeout", 0, b"", type(err).__name__
        except (OSError, http.client.HTTPException) as err:
            self.reset()
            return "conn", 0, b"", f"{type(err).__name__}: {err}"
        if answer.status != 200:
            return "http", answer.status, text, detail_of(text)
        return "ok", answer.status, text, ""

    def post(self, path, body):
        """(outcome, status, parsed answer or None, detail) of a JSON request in the envelope"""
        outcome, status, text, detail = self.send("POST", path, json.dumps(body))
        if outcome != "ok":
            return outcome, status, None, detail
        outcome, parsed, detail = envelope(status, text)
        return outcome, status, parsed, detail

    def reset(self):
        if self.conn is not None:
            self.conn.close()
        self.conn = None
