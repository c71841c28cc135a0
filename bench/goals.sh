#!/usr/bin/env bash
# The capability queries' speed goals in one run: every case a goal names, from thermalui_caps_bench,
# each module case timed in turn with its libcups counterpart, and one table at the end:
# printer x case x time x ratio x goal.
#
# Usage: bench/goals.sh [BUILD_DIR] (default build/release; built first when the benchmark is missing)
#   GOALS_MIN_TIME   seconds each case runs at least (default 0.5)
#   GOALS_REPS       repetitions of each case, interleaved at random; the median is shown (default 3)
#   GOALS_CPU        the processor the single-threaded cases are pinned to (default: the last one)
#   GOALS_JSON       keep the benchmark's JSON output in this folder
# Single-threaded cases run pinned to one processor (taskset); the thread cases are not pinned.
# Takes about three minutes on two quiet cores.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
bench="$build/bin/thermalui_caps_bench"
if [ ! -x "$bench" ]; then
  [ "$build" = build/release ] || { echo "goals.sh: $bench is missing (build thermalui_caps_bench)" >&2; exit 2; }
  scripts/build.sh release --target thermalui_caps_bench thermalui_host thermalui_ppd_names >/dev/null
fi
min_time=${GOALS_MIN_TIME:-0.5}
reps=${GOALS_REPS:-3}
cpu=${GOALS_CPU:-$(($(nproc) - 1))}
out=${GOALS_JSON:-$(mktemp -d)}
mkdir -p "$out"
[ -n "${GOALS_JSON:-}" ] || trap 'rm -rf "$out"' EXIT

models='LBX203|PMX600|SGW203|TKB300|UVM300|WDL203'
run() {  # NAME FILTER [taskset...]: one benchmark process over the cases FILTER matches
  local name=$1 filter=$2
  shift 2
  echo "goals.sh: $name..." >&2
  "$@" "$bench" --benchmark_filter="$filter" --benchmark_min_time="$min_time" \
    --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out_format=json \
    --benchmark_out="$out/$name.json" >/dev/null
}
start=$(date +%s)
run single "^(Paired/(warm-names/file/(compiled|ini)|changed-names/file)/($models)|Stocks/(cold|add)/(1000|10000)|Process/LBX203)\$" \
  taskset -c "$cpu"
run threads '^Threads/(names/file|ppd)/LBX203/'

python3 - "$out" "$(($(date +%s) - start))" <<'EOF'
import json, sys, os
out, seconds = sys.argv[1], sys.argv[2]
med = {}
for f in ("single.json", "threads.json"):
    for b in json.load(open(os.path.join(out, f)))["benchmarks"]:
        if b.get("aggregate_name") == "median":
            med[b["run_name"]] = b
def us(b, key=None):
    if key: return b[key]
    scale = {"ns": 1e-3, "us": 1, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    return b["cpu_time"] * scale
rows, failed, met = [], 0, 0
def row(printer, case, time, ratio, goal, ok):
    global failed, met
    failed += 0 if ok else 1
    met += 1 if ok else 0
    rows.append((printer, case, time, f"{ratio:.3f}", goal, "met" if ok else "NOT MET"))
def paired(name, printer, case, limit, against):
    b = med.get(name)
    if b is None:
        global failed
        failed += 1
        rows.append((printer, case, "missing", "", f"<= {limit}", "NOT MET")); return
    row(printer, case, f"{b['module_us']:.1f} us vs {b['libcups_us']:.1f} us ({against})", b["ratio"],
        f"<= {limit}", b["ratio"] <= limit)
for m in "LBX203 PMX600 SGW203 TKB300 UVM300 WDL203".split():
    for back in ("compiled", "ini"):
        paired(f"Paired/warm-names/file/{back}/{m}", m, f"warm names+sizes, store file, {back}", 0.1, "sizes-only PPD")
    paired(f"Paired/changed-names/file/{m}", m, "names+sizes after every file got a new time stamp", 0.5, "full PPD")
rate = lambda n: med[n]["items_per_second"]
t = "Threads/names/file/LBX203/real_time/threads:%d"
p = "Threads/ppd/LBX203/real_time/threads:%d"
if all((t % n) in med for n in (1, 2, 4)):
    r2, r4 = rate(t % 2) / rate(t % 1), rate(t % 4) / rate(t % 2)
    row("LBX203", "threads: names, 2 vs 1", f"{rate(t % 2)/1e3:.1f}k/s vs {rate(t % 1)/1e3:.1f}k/s", r2, ">= 1.7", r2 >= 1.7)
    row("LBX203", "threads: names, 4 vs 2", f"{rate(t % 4)/1e3:.1f}k/s vs {rate(t % 2)/1e3:.1f}k/s", r4, ">= 1.0", r4 >= 1.0)
if all((p % n) in med for n in (1, 2, 4)):
    rows.append(("LBX203", "threads: libcups sizes-only PPD 1/2/4 (for reference)",
                 " / ".join(f"{rate(p % n)/1e3:.1f}k/s" for n in (1, 2, 4)),
                 f"{rate(p % 2)/rate(p % 1):.3f}", "", ""))
for what, label in (("cold", "first query after the records were dropped"), ("add", "printer add")):
    a, b = med.get(f"Stocks/{what}/1000"), med.get(f"Stocks/{what}/10000")
    if a and b:
        r = us(b) / us(a)
        row("stocks", f"{label}: 10,000 vs 1,000 stocks", f"{us(b)/1e3:.2f} ms vs {us(a)/1e3:.2f} ms", r, "<= 12", r <= 12)
paired("Process/LBX203", "LBX203", "whole `thermalui caps LBX203 papernames` process", 1.0, "libcups process, full PPD")
heads = ("printer", "case", "time (module vs other)", "ratio", "goal", "")
widths = [max(len(str(r[i])) for r in rows + [heads]) for i in range(6)]
line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
print(line(heads))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows: print(line(r))
print(f"\n{met} goals met, {failed} not met; medians of the repetitions; CPU times "
      f"for single-threaded cases (paired: wall time of each side in turn); {seconds} s in all.")
sys.exit(1 if failed else 0)
EOF
