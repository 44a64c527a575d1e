function W = cue_weights(rows, starts, location, cues, opts)
% PIXEL_PAIR_WEIGHTS on the pair list ROWS, STARTS (0-based lower triangle)
% of nodes placed at the pixels LOCATION (1-based, one per node), weighed by
% the cues of EDGE_CUES (emag, ephase, smoothed) as opts.cues says:
%   'contour'    exp(-c^2), c the strongest edge the segment between the
%                two pixels crosses, in units of opts.edgeScale;
%   'intensity'  exp(-f^2), f the distance of the smoothed features of the
%                two pixels, in units of opts.featureScale;
%   'both'       sub-mode 'mixed', sqrt(wF * wIC) + 0.1 * wIC; with both
%                cues scaled by sqrt(2) its first term is exp(-f^2 - c^2),
%                so that a pair is close only when its features agree and no
%                edge lies between its pixels.
fields = struct('mode', 'multiscale_option', 'location', int32(location(:)));
if strcmp(opts.cues, 'both')
  gain = sqrt(2);
else
  gain = 1;
end
if ~strcmp(opts.cues, 'intensity')
  fields.emag = cues.emag * (gain / opts.edgeScale);
  fields.ephase = cues.ephase;
  fields.isPhase = 1;
end
if ~strcmp(opts.cues, 'contour')
  fields.F = cues.smoothed * (gain / opts.featureScale);
end
switch opts.cues
  case 'contour'
    fields.mode2 = 'IC';
  case 'intensity'
    fields.mode2 = 'F';
  case 'both'
    fields.mode2 = 'mixed';
end
W = pixel_pair_weights(rows, starts, fields);
end
