# The templates listing and its floor against the folder's size, both axes logarithmic.
# gnuplot -e "data='listing.dat'; output='listing.png'" listing.gp
set terminal pngcairo size 900,600 font "Sans,11"
set output output
set title "templateNames() and the bare listing of the same folder"
set xlabel "entries in the folder (visible ones + 8 hidden)"
set ylabel "time per call (µs)"
set logscale xy
set format x "10^{%T}"
set format y "10^{%T}"
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set key bottom right
set xrange [5:200000]
set y2label "templateNames / floor"
set y2tics
set y2range [0:*]
set ytics nomirror
plot data using 1:2 with linespoints lw 2 pt 7 title "floor: open, read every name, close", \
     data using 1:3 with linespoints lw 2 pt 5 title "templateNames()", \
     data using 1:4 axes x1y2 with linespoints lw 1 dt 2 pt 1 title "ratio (right axis)"
