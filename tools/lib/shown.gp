# The steps that the report's picture draws and the accuracy table lists, for the scripts beside
# this one to load after rod.gp with `peak` set to the step where the report is furthest from the
# heat equation: the first step, that one, and four spread over the run, the last among them, in
# order and each once. Afterwards `shown` holds them, separated by spaces.

array candidate[6] = [1, peak, int(steps / 9.0 + 0.5), int(steps / 3.0 + 0.5), \
    int(2 * steps / 3.0 + 0.5), steps]
shown = ""
do for [s = 1:steps] {
    listed = 0
    do for [k = 1:6] {
        listed = listed || candidate[k] == s
    }
    if (listed) {
        shown = shown . (shown eq "" ? "" : " ") . sprintf("%d", s)
    }
}
