"""A workbench server on a free port of its own, in this process, and a small
client that speaks to it as the page does (or as a stranger would)."""

import http.client
import json
import threading
import time

from servo_workbench.access import TOKEN_HEADER
from servo_workbench.server import Server


class Running:
    def __init__(self, listen="127.0.0.1"):
        self.server = Server(listen, 0)
        self.port = self.server.server_address[1]
        self.token = self.server.access.token
        self.thread = threading.Thread(target=self.server.serve_forever, args=(0.05,),
                                       daemon=True)
        self.thread.start()

    @property
    def host(self):
        return "127.0.0.1:%d" % self.port

    def request(self, method, path, body=None, token=True, headers=None, raw_body=None):
        """(status, JSON or bytes) of one request; the token goes in its
        header unless ``token`` is False (or a string: that one)."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        sent = {"Host": self.host}
        if token:
            sent[TOKEN_HEADER] = self.token if token is True else token
        if body is not None:
            raw_body = json.dumps(body).encode()
        if raw_body is not None:
            sent["Content-Type"] = "application/json"
        sent.update(headers or {})
        connection.request(method, path, body=raw_body, headers=sent)
        response = connection.getresponse()
        data = response.read()
        connection.close()
        if response.getheader("Content-Type", "").startswith("application/json"):
            return response.status, json.loads(data)
        return response.status, data

    def get(self, path, **options):
        return self.request("GET", path, **options)

    def post(self, path, body=None, **options):
        return self.request("POST", path, body if body is not None else {}, **options)

    def open(self, device, protocol, rate=115200):
        status, answer = self.post("/api/open", {"device": device, "protocol": protocol,
                                                 "rate": rate})
        assert status == 200, answer
        return answer

    def scan(self, first, last, **options):
        status, answer = self.post("/api/scan", dict(first=first, last=last, **options))
        assert status == 200, answer
        deadline = time.monotonic() + 30
        while answer["running"]:
            assert time.monotonic() < deadline, answer
            time.sleep(0.02)
            status, answer = self.get("/api/scan")
            assert status == 200, answer
        return answer

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(5)


class Process(Running):
    """A workbench in a process of its own, as `python -m servo_workbench`
    starts it."""

    def __init__(self, *args, descriptors=None, stderr=None):
        """``args`` go to the command line; ``descriptors`` is its limit of
        open files; ``stderr`` where its stderr goes."""
        import os
        import subprocess
        import sys
        from pathlib import Path
        env = dict(os.environ, PYTHONPATH=str(Path(__file__).resolve().parents[2] / "python"))

        def limit():
            import resource
            resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, descriptors))

        self.process = subprocess.Popen([sys.executable, "-m", "servo_workbench", "--http-port",
                                         "0", *args], stdout=subprocess.PIPE, stderr=stderr,
                                        text=True, env=env,
                                        preexec_fn=limit if descriptors else None)
        url = self.process.stdout.readline().split("open ", 1)[1].strip()
        self.port = int(url.split(":")[2].split("/")[0])
        self.token = url.split("token=", 1)[1]

    def stop(self):
        """Ends the process; returns what it wrote to stderr, when piped."""
        self.process.terminate()
        _, err = self.process.communicate(timeout=10)
        return err
