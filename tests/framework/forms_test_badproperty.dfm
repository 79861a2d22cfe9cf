object TestForm: TTestForm
  Colour = clBtnFace
end
