-- wrk: GET the version record.
wrk.method = "GET"
wrk.headers["apikey"] = os.getenv("VEXORAN_BENCH_KEY") or "bench-key"
