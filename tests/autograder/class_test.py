"""The sample class in examples/class through each autograder format.

Each answer holds one of the usual mistakes; the points below are what a
teacher gives by hand with examples/class/rubric.txt. The output is read
as Gradescope and PrairieLearn read it: one JSON object, parsed with a
strict parser, with the fields and types their documentation names.

usage: class_test.py FDPRESERVE EXAMPLES_DIR
"""
import json
import math
import os
import shutil
import subprocess
import tempfile
import sys
from pathlib import Path

tool, examples = sys.argv[1], Path(sys.argv[2]) / "class"
rubric, reference = examples / "rubric.txt", examples / "reference.txt"

# answer: (points by hand, or None when it must be looked at by hand,
#          points per criterion in the rubric's order)
BY_HAND = {
    "anna": (12, [4, 3, 2, 1, 2]),         # the reference's design, components reordered
    "bela": (7.67, [2.67, 0, 2, 1, 2]),    # Grade split off by itself: lossy, one lost
    "csilla": (10.5, [4, 3, 1, 0.5, 2]),   # Student's Name left with the key: not BCNF
    "dani": (10, [4, 3, 2, 1, 0]),         # a dependency weakened to make it pass
    "eszter": (None, [0, 0, 0, 0, 0]),     # CR LF line ends: a look by hand
    "feri": (7.67, [2.67, 0, 2, 1, 2]),    # Grade in no component
}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(*args):
    done = subprocess.run([tool, *args], capture_output=True)
    check(done.returncode in (0, 1), f"{args[0]}: status {done.returncode}: {done.stderr!r}")
    return done.stdout.decode("utf-8")


def number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value)


def parse_one(text, what):
    # One object and its line end: what run_autograder writes to results.json.
    check(text.endswith("\n") and text.count("\n") == 1, f"{what}: not one line")
    return json.loads(text, parse_constant=lambda c: failures.append(f"{what}: {c}"))


for name, (total, points) in BY_HAND.items():
    answer = examples / "answers" / f"{name}.txt"
    base = ["--rubric", str(rubric), "--against", str(reference), str(answer)]

    gs = parse_one(run("--gradescope", *base), f"gradescope {name}")
    check(number(gs["score"]), f"gradescope {name}: score")
    check(isinstance(gs["output"], str) and gs["output"], f"gradescope {name}: output")
    check(len(gs["tests"]) == 5, f"gradescope {name}: tests")
    for test, want in zip(gs["tests"], points):
        for field in ("score", "max_score"):
            check(number(test[field]), f"gradescope {name}: {field}")
        check(isinstance(test["name"], str) and isinstance(test["output"], str), f"gradescope {name}: test text")
        check(test["status"] in ("passed", "failed"), f"gradescope {name}: status")
        check(test.get("visibility", "visible") in ("hidden", "after_due_date", "after_published", "visible"),
              f"gradescope {name}: visibility")
        check(test["score"] == want, f"gradescope {name}: {test['name']} {test['score']} != {want}")
        check((test["status"] == "passed") == (test["score"] == test["max_score"]),
              f"gradescope {name}: status against score")
        # Feedback a student can act on: said when points are missing.
        check(test["score"] == test["max_score"] or "fdpreserve --explain" in test["output"]
              or "Not scored" in test["output"], f"gradescope {name}: {test['name']} says nothing")
    check(gs["score"] == (total or 0), f"gradescope {name}: {gs['score']} != {total}")
    check(math.isclose(gs["score"], sum(t["score"] for t in gs["tests"])), f"gradescope {name}: sum")
    check(sum(t["max_score"] for t in gs["tests"]) == 12, f"gradescope {name}: max")

    pl = parse_one(run("--prairielearn", *base), f"prairielearn {name}")
    check(isinstance(pl["gradable"], bool), f"prairielearn {name}: gradable")
    check(pl["gradable"] == (total is not None), f"prairielearn {name}: gradable is {pl['gradable']}")
    check(number(pl["score"]) and 0 <= pl["score"] <= 1, f"prairielearn {name}: score")
    check(isinstance(pl["message"], str) and pl["message"], f"prairielearn {name}: message")
    if total is not None:
        check(math.isclose(pl["score"], total / 12, abs_tol=1e-4), f"prairielearn {name}: {pl['score']}")
    for test, want in zip(pl["tests"], points):
        for field in ("name", "description", "message", "output"):
            check(isinstance(test[field], str), f"prairielearn {name}: {field}")
        check(number(test["points"]) and number(test["max_points"]), f"prairielearn {name}: points")
        check(test["points"] == want, f"prairielearn {name}: {test['name']} {test['points']} != {want}")

# The gradebook gives the same points, each criterion in its column.
table = run("--table", "--rubric", str(rubric), "--against", str(reference),
            *(str(examples / "answers" / f"{n}.txt") for n in BY_HAND)).splitlines()
header = table[0].split("\t")
for line, (name, (total, points)) in zip(table[1:], BY_HAND.items()):
    row = dict(zip(header, line.split("\t")))
    check(row["score"] == ("-" if total is None else f"{total:g}"), f"table {name}: score {row['score']}")
    check(row["out_of"] == "12", f"table {name}: out_of")

# A submission that is not there still gets a results file, scoring nothing.
missing_run = subprocess.run([tool, "--prairielearn", "--rubric", str(rubric), "--against", str(reference),
                              str(examples / "nobody.txt")], capture_output=True)
check(missing_run.returncode == 2, "missing: status")
missing = parse_one(missing_run.stdout.decode("utf-8"), "missing")
check(missing["gradable"] is False and missing["score"] == 0, "missing: gradable")

# The README's recipes, run as each system runs them, in a copy of its
# folders: the tool, the reference and the rubric where the recipe puts
# them, and a submission.
with tempfile.TemporaryDirectory() as scratch:
    for script, variable, layout in (
        ("gradescope/run_autograder", "AUTOGRADER_ROOT",
         {"source/fdpreserve": tool, "source/rubric.txt": rubric, "source/reference.txt": reference,
          "submission/decomposition.txt": examples / "answers" / "csilla.txt"}),
        ("prairielearn/grade.sh", "GRADE_ROOT",
         {"serverFilesCourse/fdpreserve/fdpreserve": tool, "tests/rubric.txt": rubric,
          "tests/reference.txt": reference, "student/decomposition.txt": examples / "answers" / "csilla.txt"}),
    ):
        root = Path(scratch) / variable
        for to, source in layout.items():
            (root / to).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(source, root / to)
        done = subprocess.run([str(examples / script)], env={**os.environ, variable: str(root)}, capture_output=True)
        check(done.returncode == 0, f"{script}: status {done.returncode}: {done.stderr!r}")
        results = json.loads((root / "results" / "results.json").read_text(encoding="utf-8"))
        check(results["score"] in (10.5, 0.875), f"{script}: score {results['score']}")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
