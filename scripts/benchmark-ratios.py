"""Prints every benchmark figure beside its baseline from Google Benchmark JSON files.

A figure BM_<Name>/<args> is paired with BM_<Name>_Baseline/<args> from the same program run; the ratio of
their real times is the figure that counts. User counters are printed after the figure.
"""
import json
import sys


def load(paths):
    runs = {}
    for path in paths:
        with open(path, encoding="utf-8") as handle:
            text = handle.read()
        if not text.strip():
            continue  # a program whose benchmarks the filter left out writes nothing
        for run in json.loads(text)["benchmarks"]:
            if run.get("run_type", "iteration") == "iteration":
                runs[run["name"]] = run
    return runs


def baseline_name(name):
    head, slash, tail = name.partition("/")
    return head + "_Baseline" + slash + tail


def counters(run):
    skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
            "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
            "aggregate_name", "aggregate_unit", "label", "error_occurred", "error_message"}
    return ", ".join(f"{key}={value:.4g}" for key, value in run.items()
                     if key not in skip and isinstance(value, (int, float)))


def main(paths):
    runs = load(paths)
    print(f"\n{'figure':44} {'time':>12} {'baseline':>12} {'ratio':>7}  counters")
    for name, run in runs.items():
        if "_Baseline" in name.split("/")[0]:
            continue
        unit = run["time_unit"]
        base = runs.get(baseline_name(name))
        time = f"{run['real_time']:.2f} {unit}"
        if base:
            ratio = run["real_time"] / base["real_time"]
            print(f"{name:44} {time:>12} {base['real_time']:9.2f} {base['time_unit']} {ratio:7.2f}  {counters(run)}")
        else:
            print(f"{name:44} {time:>12} {'':>12} {'':>7}  {counters(run)}")


if __name__ == "__main__":
    main(sys.argv[1:])
