# shellcheck shell=bash disable=SC2154 # case_name: set by each case
# The cases of a script test, sourced by it: each case sets case_name, calls
# fail MESSAGE for each thing that is wrong, and ends with end_case; the test
# ends with end_cases, which says how the cases went and fails when one did.
passed=0
failed=0
case_failed=no
fail() {
  echo "FAIL: $case_name: $*" >&2
  case_failed=yes
}
# Counts the case that ran last.
end_case() {
  if [[ $case_failed == yes ]]; then
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
  case_failed=no
}
end_cases() {
  echo "$passed passed, $failed failed"
  ((failed == 0))
}
