#!/bin/sh
# PrairieLearn's external grader runs this for each submission. The
# course's serverFilesCourse/fdpreserve/ holds it and the tool
# (build/fdpreserve); the question's tests/ holds reference.txt and
# rubric.txt; the student uploads decomposition.txt.
root=${GRADE_ROOT:-/grade}
mkdir -p "$root/results"
"$root/serverFilesCourse/fdpreserve/fdpreserve" --prairielearn --rubric "$root/tests/rubric.txt" \
  --against "$root/tests/reference.txt" \
  "$root/student/decomposition.txt" > "$root/results/results.json"
exit 0
