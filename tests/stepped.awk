# The scheme time-stepped in awk's IEEE doubles, the tests' one time stepping, grouped as the
# program groups its update:
#     awk -v N=NODES -v L=SPACING -v C=CAPACITY -v K=CONDUCTIVITY -v dt=TIME_STEP \
#         -v Tmin=COLD -v Tmax=HOT -v Tstart=START -v steps=STEPS -f stepped.awk
# prints one line a step, from the first, of the interior values to 17 digits, which read back as
# the same doubles.
BEGIN {
    r = dt * K / (C * L * L)
    for (i = 1; i <= N - 2; i++) T[i] = Tstart
    T[0] = Tmin
    T[N - 1] = Tmax
    for (n = 1; n <= steps; n++) {
        line = ""
        for (i = 1; i <= N - 2; i++) {
            New[i] = ((T[i - 1] - 2 * T[i]) + T[i + 1]) * r + T[i]
            line = line sprintf(" %.17g", New[i])
        }
        for (i = 1; i <= N - 2; i++) T[i] = New[i]
        print substr(line, 2)
    }
}
