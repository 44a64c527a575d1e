function c = contour_reference (I, J, emag, ephase, isPhase)
% C = CONTOUR_REFERENCE (I, J, EMAG, EPHASE, ISPHASE) is the intervening
% contour of every pair, in plain Octave: for 0-based pixel numbers I(k) and
% J(k) of the images EMAG and EPHASE (rows x cols x planes), half the largest
% sum of the two magnitudes across a change of phase on the walk from J(k) to
% I(k). All pairs are advanced together, one sample at a time.
%
% The walk: the longer axis is major (rows on a tie); the minor coordinate
% starts at J's plus 0.5 and grows by repeated addition of the slope, and is
% truncated toward zero; a NaN phase never differs from anything.
  [nr, nc, nd] = size (emag);
  S = nr * nc;
  I = double (I(:)); J = double (J(:));
  rowI = mod (I, nr); colI = (I - rowI) / nr;
  rowJ = mod (J, nr); colJ = (J - rowJ) / nr;
  dr = rowI - rowJ; dc = colI - colJ;
  rowsMajor = abs (dr) >= abs (dc);
  steps = max (abs (dr), abs (dc));
  slope = zeros (size (I));
  walks = steps > 0;
  r = walks & rowsMajor; k = walks & ! rowsMajor;
  slope(r) = dc(r) ./ abs (dr(r));
  slope(k) = dr(k) ./ abs (dc(k));
  minor = rowJ + 0.5;
  minor(rowsMajor) = colJ(rowsMajor) + 0.5;
  rowStep = ones (size (I)); rowStep(rowI < rowJ) = -1;
  colStep = ones (size (I)); colStep(colI < colJ) = -1;
  row = rowJ; col = colJ;
  prev = colJ * nr + rowJ;
  best = zeros (size (I));
  if (isnan (isPhase) || isPhase == 0)
    c = best;
    return;
  end
  for s = 1:max ([steps; 0])
    a = find (s <= steps);
    minor(a) = minor(a) + slope(a);
    ar = a(rowsMajor(a)); ac = a(! rowsMajor(a));
    row(ar) = row(ar) + rowStep(ar); col(ar) = fix (minor(ar));
    col(ac) = col(ac) + colStep(ac); row(ac) = fix (minor(ac));
    cur = col(a) * nr + row(a);
    for p = 0:nd-1
      pc = ephase(cur + p * S + 1); pp = ephase(prev(a) + p * S + 1);
      differ = pc < pp | pp < pc;
      total = emag(prev(a) + p * S + 1) + emag(cur + p * S + 1);
      % best = total unless best > total, as a comparison that NaN fails
      keep = best(a) > total;
      next = total; next(keep) = best(a)(keep);
      best(a(differ)) = next(differ);
    end
    prev(a) = cur;
  end
  c = 0.5 * best;
end
