-- wrk: POST one small crash report per request.
wrk.method = "POST"
wrk.headers["apikey"] = os.getenv("VEXORAN_BENCH_KEY") or "bench-key"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"app_version":"1.1.4","host":"REAPER 7.0","os":"Debian 12","after_crash":true,"breadcrumbs":"opened\\nbypass on"}'
