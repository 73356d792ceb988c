#!/usr/bin/env python3
"""Soak of the stand-in server under mixed use (not a test).

    bench/server/soak.py [path/to/platform-server]

Starts the server on a free loopback port with a fresh data folder and runs for DURATION seconds
(default 1200):
  - CLIENTS signed-in clients (default 8), each its own certified company and its own process,
    over one kept-alive connection each: wallet orders, monthly orders, online recharges, bank
    transfers, the order list, the wallet list, the session check and the balance, in a fixed mix,
    THINK seconds apart (default 0.02);
  - beside them one operator running commands one after another on the same data folder: the
    online recharges confirmed, the bank transfers approved, every fifth wallet order cancelled
    (refunded), wallet credits and user lists.
Prints per window of WINDOW seconds (default 120) each route's p50 and p99 in ms as the clients
and the operator see them, the requests and the refusals per route, and the server's resident
memory, threads and open descriptors at start and at end. Use a build without sanitizers.
"""
import http.client
import json
import multiprocessing
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

from signin import jsonp_value, sign_in, start_server

SERVER = sys.argv[1] if len(sys.argv) > 1 else "build/bin/platform-server"
DURATION = float(os.environ.get("DURATION", "1200"))
CLIENTS = int(os.environ.get("CLIENTS", "8"))
THINK = float(os.environ.get("THINK", "0.02"))
WINDOW = float(os.environ.get("WINDOW", "120"))
PASSWORD = "soak-password-1"
PORT_AREA, TERMINAL = "755", 101
FUTIAN, LIWAN = (44, 4403, 440304, 440304001), (44, 4401, 440103, 440103001)
ROUTES = ["order.wallet", "order.monthly", "recharge", "transfer", "order.list", "wallet.list", "session",
          "balance", "op.confirm", "op.approve", "op.cancel", "op.credit", "op.users"]
# The clients' mix: route and weight.
MIX = [("order.wallet", 30), ("order.monthly", 10), ("recharge", 7), ("transfer", 5), ("order.list", 20),
       ("wallet.list", 10), ("session", 10), ("balance", 8)]


def mobile(index):
    return "139%08d" % (index + 1)


def company(index):
    return "浸泡测试货主%d" % (index + 1)


def server_figures(pid):
    figures = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "VmHWM", "Threads"):
                figures[name] = int(value.split()[0])
    figures["fds"] = len(os.listdir(f"/proc/{pid}/fd"))
    return figures


def local_time(seconds):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(seconds + 8 * 3600))


def address(place, factory):
    return ("address_usage=0~~cofaId=~~uaid=~~factoryName=%s~~contactPerson=王五~~contactMobile=13800138000~~"
            "contactTelephone=~~provinceId=%d~~cityId=%d~~districtId=%d~~locationId=%d~~provinceName=某省~~"
            "cityName=某市~~districtName=某区~~locationName=某镇~~factoryAddress=科技路1号~~") % ((factory,) + place)


def order_params(quote, pay_type):
    now = time.time()
    return {"i": "0", "orderType": "1", "formid": "%.12f" % random.random(), "fromTerminalCityid": PORT_AREA,
            "terminalId": str(TERMINAL), "expectedPackingDate": local_time(now + 86400), "customsTypeName": "出口清关",
            "customsType": "1", "isWeight": "0", "consignRemark": "小心轻放", "so": "CSQU3054383",
            "estimateGrossWeight": "2", "cyReservation": "1", "cyOpenDay": local_time(now),
            "siTime": local_time(now + 36000), "cyClosingTime": local_time(now + 2 * 86400), "shippingTail": "2",
            "doubleContainer": "1", "gp20Count": "2", "gp40Count": "0", "hq40Count": "1", "hq45Count": "0",
            "gp20Price": quote["priceGp20"], "gp40Price": quote["priceGp40"], "hq40Price": quote["priceHq40"],
            "hq45Price": quote["priceGp4"], "fromTerminalCityName": "深圳", "terminalName": "盐田国际",
            "payType": str(pay_type), "multFactory": address(FUTIAN, "福田工厂") + "@@" + address(LIWAN, "荔湾仓库")}


def client(index, port, cookie, quote, until, samples_path, work):
    """One client's loop; writes "seconds route ms ok" lines and hands the operator its work."""
    random.seed(index)
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    routes = [route for route, weight in MIX for _ in range(weight)]
    wallet_orders = 0
    with open(samples_path, "w") as samples:
        while time.time() < until:
            route = random.choice(routes)
            params = {"callback": "cb"}
            if route.startswith("order."):
                path = "/amdorder/GenConsignationOrder"
                params.update(order_params(quote, 0 if route == "order.wallet" else 2))
            elif route == "recharge":
                path = "/amd/save.wallet.detail.alipay.weixin"
                params.update({"vo.fillType": random.choice(["2", "4"]), "vo.fillMoney": "30000"})
            elif route == "transfer":
                path = "/amd/fill.wallet.detail"
                params.update({"b": "addSave", "vo.fillType": "0", "vo.fillMoney": "50000",
                               "vo.bankAccount": "6222020200112233445", "vo.openBank": "中国工商银行",
                               "vo.accountName": company(index), "vo.contactTel": "13800138000"})
            elif route == "order.list":
                path = "/ordercenterlist/GetTailerList"
                params.update({"ListType": "100", "pager.pageSize": "10", "pager.currentPage": "1"})
            elif route == "wallet.list":
                path = "/api/get.wallet.list"
                params.update({"pager.pageSize": "10", "pager.currentPage": "1"})
            elif route == "session":
                path = "/api/get.user.session"
            else:
                path = "/assitantapi/get.orgwallet.list.jsonp"
            start = time.time()
            try:
                connection.request("GET", path + "?" + urllib.parse.urlencode(params), headers={"Cookie": cookie})
                reply = connection.getresponse()
                body = reply.read()
                value = jsonp_value(body) if reply.status == 200 else {"returnCode": -reply.status}
            except (OSError, http.client.HTTPException, ValueError) as failure:
                connection.close()
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
                value = {"returnCode": -1, "message": str(failure)}
            elapsed = (time.time() - start) * 1000
            ok = isinstance(value, dict) and value.get("returnCode") == 1
            samples.write("%.3f %s %.3f %d\n" % (start, route, elapsed, ok))
            if not ok:
                samples.write("# %s %s\n" % (route, json.dumps(value, ensure_ascii=False)[:200]))
            elif route == "order.wallet":
                wallet_orders += 1
                if wallet_orders % 5 == 0:
                    work.put(("cancel", value["orderNo"]))
            elif route == "recharge":
                work.put(("confirm", value["result"]["WIDout_trade_no"]))
            elif route == "transfer":
                work.put(("approve", str(value["result"]["id"])))
            time.sleep(THINK)


def operator(data, until, samples_path, work):
    """Operator commands one after another beside the clients."""
    random.seed(-1)
    turn = 0
    with open(samples_path, "w") as samples:
        while time.time() < until:
            turn += 1
            try:
                kind, what = work.get(timeout=0.05)
            except Exception:
                kind, what = ("credit", None) if turn % 2 else ("users", None)
            if kind == "confirm":
                args = ["payment", "confirm", what]
            elif kind == "approve":
                args = ["wallet", "approve", what]
            elif kind == "cancel":
                args = ["order", "cancel", what]
            elif kind == "credit":
                args = ["wallet", "credit", "--company", company(random.randrange(CLIENTS)), "--amount", "20000"]
            else:
                args = ["user", "list"]
            start = time.time()
            done = subprocess.run([SERVER] + args + ["--data", data], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, text=True)
            elapsed = (time.time() - start) * 1000
            samples.write("%.3f op.%s %.3f %d\n" % (start, kind, elapsed, done.returncode == 0))
            if done.returncode:
                samples.write("# op.%s %s\n" % (kind, done.stderr.strip()[:200]))


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def report(paths, began):
    windows = {}
    counts = {route: [0, 0] for route in ROUTES}
    refusals = {}
    for path in paths:
        with open(path) as samples:
            for line in samples:
                if line.startswith("# "):
                    route, _, text = line[2:].partition(" ")
                    refusals.setdefault(route, {}).setdefault(text.strip(), 0)
                    refusals[route][text.strip()] += 1
                    continue
                start, route, ms, ok = line.split()
                window = int((float(start) - began) // WINDOW)
                windows.setdefault(window, {}).setdefault(route, []).append(float(ms))
                counts[route][0] += 1
                counts[route][1] += ok == "0"
    shown = [route for route in ROUTES if counts[route][0]]
    for share, title in ((0.5, "p50"), (0.99, "p99")):
        print("\n%s ms per window of %ds" % (title, WINDOW))
        print("%-11s" % "seconds" + "".join("%15s" % route for route in shown))
        for window in sorted(windows):
            cells = ["%15.2f" % percentile(windows[window][route], share) if route in windows[window] else "%15s" % "-"
                     for route in shown]
            print("%-11s" % ("%g-%g" % (window * WINDOW, (window + 1) * WINDOW)) + "".join(cells))
    print("\nrequests (refused)")
    for route in shown:
        print("  %-15s %8d (%d)" % (route, counts[route][0], counts[route][1]))
    for route, texts in refusals.items():
        for text, count in sorted(texts.items(), key=lambda item: -item[1])[:3]:
            print("  refused %s x%d: %s" % (route, count, text))


def main():
    work_folder = tempfile.mkdtemp(prefix="drayko-soak-")
    data = os.path.join(work_folder, "data")
    for index in range(CLIENTS):
        subprocess.run([SERVER, "user", "add", "--mobile", mobile(index), "--password", "-", "--name", "Soak",
                        "--company", company(index), "--certified", "--data", data],
                       input=PASSWORD + "\n", text=True, check=True, stdout=subprocess.DEVNULL)
        subprocess.run([SERVER, "wallet", "credit", "--company", company(index), "--amount", "5000000", "--data", data],
                       check=True, stdout=subprocess.DEVNULL)
    server, port = start_server(SERVER, data)
    base = "http://127.0.0.1:%d" % port
    try:
        with urllib.request.urlopen(base + "/assitantapi/getpricelist?callback=cb&terminalCityId=%s&locationId=%d"
                                    % (PORT_AREA, FUTIAN[3])) as reply:
            quote = next({key: str(row[key]) for key in ("priceGp20", "priceGp40", "priceHq40", "priceGp4")}
                         for row in jsonp_value(reply.read()) if row["terminalId"] == TERMINAL)
        cookies = [sign_in(base, mobile(index), PASSWORD) for index in range(CLIENTS)]
        began = time.time()
        until = began + DURATION
        at_start = server_figures(server.pid)
        work = multiprocessing.Queue()
        paths = [os.path.join(work_folder, "client-%d.txt" % index) for index in range(CLIENTS)]
        processes = [multiprocessing.Process(target=client, args=(index, port, cookies[index], quote, until,
                                                                  paths[index], work))
                     for index in range(CLIENTS)]
        paths.append(os.path.join(work_folder, "operator.txt"))
        processes.append(multiprocessing.Process(target=operator, args=(data, until, paths[-1], work)))
        for process in processes:
            process.start()
        print("soak: %d clients and an operator for %gs on port %d, data in %s" % (CLIENTS, DURATION, port, data),
              flush=True)
        while time.time() < until and server.poll() is None:
            time.sleep(min(WINDOW, max(0.0, until - time.time())))
            figures = server_figures(server.pid) if server.poll() is None else {}
            print("  %5.0fs server %s" % (time.time() - began, figures), flush=True)
        at_end = server_figures(server.pid) if server.poll() is None else None
        for process in processes:
            process.join(60)
            if process.is_alive():
                process.kill()
        report(paths, began)
        print("\nserver at start: RSS %d kB, peak %d kB, %d threads, %d descriptors"
              % (at_start["VmRSS"], at_start["VmHWM"], at_start["Threads"], at_start["fds"]))
        if at_end is None:
            print("server ended during the soak with %s; its log: %s" % (server.returncode, log.name))
        else:
            print("server at end:   RSS %d kB, peak %d kB, %d threads, %d descriptors"
                  % (at_end["VmRSS"], at_end["VmHWM"], at_end["Threads"], at_end["fds"]))
        with open(log.name) as text:
            errors = [line for line in text if " 500 " in line or "error" in line.lower()]
        print("server log: %d lines naming errors or 500s" % len(errors))
        for line in errors[:5]:
            print("  " + line.rstrip())
    finally:
        if server.poll() is None:
            server.terminate()
            server.wait(10)
        shutil.rmtree(work_folder)


if __name__ == "__main__":
    main()
