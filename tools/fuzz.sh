#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# each for SECONDS (default 60), all at once. Findings land in build/fuzz/artifacts/<target>/;
# copy each into tests/fixtures/fuzz/<target>/ so that ./test replays it, and mend the fault.
#   tools/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
tessaline_install_deps clang libclang-rt-dev
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(initialize groupfile abundance numbers worksheet formula)

out=build/fuzz
CXX=clang++ cmake -S tools/fuzz -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$out" -j"$(nproc)"

# Seed corpora: the shipped data set, small hand-made inputs, and every replayed finding.
seed() {  # seed TARGET NAME BYTES
    mkdir -p "$out/corpus/$1"
    printf '%s' "$3" >"$out/corpus/$1/$2"
}
small_elems=$'Symbol\tC\tH\tCl\r\nWeight\t12.011\t1.008\t35.45\r\n'
seed initialize shipped "$(printf 'elems.txt\r\ng1.txt\r\n@@@\n'; cat datafiles/elems.txt; printf '@@@\n'; cat "datafiles/$(sed -n 2p datafiles/Kestra.ini | tr -d '\r')")"
seed initialize small "$(printf 'elems.txt\r\ng1.txt\r\n@@@\n%s@@@\n6\t6\t0\tbenzene\r\n0\t2\t0\twater\r\n' "$small_elems")"
seed groupfile small $'6\t6\t0\tbenzene\r\n0\t2\t0\twater\r\n1\t4\t0\tmethane\n0\t0\t1\tchloride'
seed groupfile bad $'007\t-1\t2\t2-propanol ok\r\n1\t2\r\n'
seed abundance small "$(awk 'NR==6||NR==1||NR==17' datafiles/abundances.txt)"
seed abundance shipped "$(cat datafiles/abundances.txt)"
for s in 1.5 -3e2 " 2 " 0,25 1E-20 123456789012345678 2147483648 0x10 inf; do
    seed numbers "n$(printf '%s' "$s" | md5sum | cut -c1-8)" "$s"
done
for f in "CuSO4.5H2O" "Fe0.95O" "La0.7Sr0.3MnO3" "[Ru(bpy)3]Cl2·6H2O" "NaOAc·3H2O" "13CH4" \
    "B(HO)3" "NaCl 2H2O" "((C)2)3" "CaSO4·½H2O" "X·nH2O" "CD3OD" "Sr2FeO3.5Cl" "H₂O" "Pr3N"; do
    seed formula "f$(printf '%s' "$f" | md5sum | cut -c1-8)" "$f"
done
for t in "${targets[@]}"; do
    rm -rf "$out/artifacts/$t"
    mkdir -p "$out/corpus/$t" "$out/artifacts/$t"
    [ -d "tests/fixtures/fuzz/$t" ] && cp -f tests/fixtures/fuzz/$t/* "$out/corpus/$t/" 2>/dev/null || true
done

pids=()
for t in "${targets[@]}"; do
    dict=tools/fuzz/tessaline.dict
    [ -f "tools/fuzz/$t.dict" ] && dict="tools/fuzz/$t.dict"
    "$out/fuzz_$t" "$out/corpus/$t" -dict="$dict" -max_total_time="$seconds" \
        -timeout=60 -rss_limit_mb=2048 -max_len=65536 -artifact_prefix="$out/artifacts/$t/" \
        -print_final_stats=1 >"$out/$t.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
    t=${targets[$i]}
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$t.log" | grep -o '[0-9]*$' || echo '?')
    found=$(ls "$out/artifacts/$t" | wc -l)
    echo "$t: $runs executions, $found findings (log $out/$t.log)"
done
exit $status
