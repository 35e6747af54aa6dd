# test_program.sh PROGRAM [VARIABLE=VALUE...]: a test program of this tree,
# run whole in the guest, with its summary.
. /vm/lib.sh
program=$1
shift
env GTEST_COLOR=no "$@" "$program" --gtest_brief=1
