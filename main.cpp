// Heat conduction along a rod of N equally spaced nodes whose two end nodes are held at fixed
// temperatures. An explicit scheme (forward difference in time, central difference in space)
// advances the interior temperatures for a fixed count of steps of length `time`, printing them
// after each.
#include <iostream>

// The parameters live in a namespace so that `time` does not collide with the C library's clock.
namespace rod {

const int Tmin = 100;  // first end node, index 0
const int Tmax = 400;  // last end node, index N-1
double Tstart = 200.0; // every interior node at the start
int N = 20;            // nodes, both ends included
double L = 5.0;        // spacing between neighbouring nodes
double C = 0.46;       // heat capacity
double K = 0.0092;     // conductivity
int time = 20;         // length of one time step

// Two time levels, created once before main runs, NewT first; temp only serves the swap.
double *NewT = new double[N];
double *T = new double[N];
double *temp = nullptr;

} // namespace rod

int main()
{
    using namespace rod;

    // Stable while mnoj <= 1/2 on any grid; docs/analysis.md derives this grid's own limit.
    // Qualified: the C library's time() is visible here as well.
    const double mnoj = static_cast<double>(rod::time) * K / (C * L * L);

    for (int i = 1; i <= N - 2; i++) {
        T[i] = Tstart;
        NewT[i] = Tstart;
    }

    for (int step = 0; step < 90; step++) {
        T[0] = Tmin;
        T[N - 1] = Tmax;
        NewT[0] = Tmin;
        NewT[N - 1] = Tmax;

        for (int i = 1; i <= N - 2; i++) {
            // NewT[i] = T[i] + mnoj * (T[i-1] - 2 T[i] + T[i+1]), grouped and rounded exactly so.
            NewT[i] = ((T[i - 1] - 2 * T[i]) + T[i + 1]) * mnoj + T[i];
            std::cout << NewT[i] << " ";
            if (i == N - 2) {
                std::cout << std::endl;
            }
        }

        temp = T;
        T = NewT;
        NewT = temp;
    }

    if (NewT != nullptr) {
        delete[] NewT;
    }
    if (T != nullptr) {
        delete[] T;
    }

    // A report that could not be written in full (disk full, output closed) must not pass for one.
    std::cout.flush();
    if (!std::cout) {
        // One write, so that no other writer on a shared standard error can split the line.
        std::cerr << "heat: the report could not be written to standard output\n";
        return 1;
    }
    return 0;
}
